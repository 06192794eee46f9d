// The points calculation over a run's and a merge's results at a scripted result manager: the
// points each class group gets, as the commits that carry them, the assignment document and the
// live schemes stored on the run, and when the calculation runs again.
#include "console/championship/Points.h"

#include "console/championship/PointsScheme.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CPoints;
using Championship::CPointsScheme;
using resultviews::ClassResultRow;

constexpr uint32_t kRun = RMCommFixture::kRun;
// SetId takes the id of a run or of a merge; which view opens and which records get the points
// follow from it.
constexpr uint32_t kMerge = 0x20000001;

// Observers that add no handling of their own. They are attached so that the records are opened
// and held while a test runs.
class CompetitorWatcher : public CCompetitorsObserver {};
class MergeWatcher : public CMergeRowsObserver {};

// A scheme: its name, assign type, table and the rules of some status keys (method, points).
struct SchemeSpec {
    std::string name;
    int32_t assignType = 0;
    std::vector<double> table = {};
    std::map<std::string, std::pair<int32_t, double>> rules = {};
};

// Status keys without an entry in the rules keep the construction defaults: DQ scores nothing, the
// others score their position.
std::unique_ptr<CPointsScheme> MakeScheme(const SchemeSpec& spec) {
    auto scheme = std::make_unique<CPointsScheme>();
    scheme->SetName(spec.name);
    scheme->SetAssignType(spec.assignType);
    scheme->GetTable() = spec.table;
    for (const auto& [key, rule] : spec.rules) {
        scheme->SetMethod(key, rule.first);
        scheme->SetOtherPoints(key, rule.second);
    }
    return scheme;
}

// The %g format drops trailing zeros, so 25.0 reads "25" and 2.5 reads "2.5", as the expected
// commits are written.
std::string PointsText(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

const SchemeSpec kClub{"Club", 0, {25, 20, 16, 13, 11}};

// The assignment of the one key "MX1" to the scheme "Club".
const char* const kOneKey =
    "<ASSIGN PERCLASS=\"0\">\r\n<POINTS CLASS=\"MX1\" SCHEME=\"Club\"/>\r\n</ASSIGN>\r\n";

class PointsTest : public ::testing::Test {
protected:
    // The echo is loaded before its comm is handed on. The calculation starts on kRun; a test of
    // another run or of a merge calls SetId again.
    PointsTest() {
        m_echo.Load();
        m_points.SetComm(&m_echo.Comm());
        m_points.SetId(kRun);
    }

    // The run's competitors (id, class, status, stored points), opened as the wizard finds them.
    void SetCompetitors(const std::vector<ResultManagerEcho::Competitor>& competitors) {
        m_echo.ReopenCompetitors(kRun, competitors, m_watcher);
    }

    // The stored points matter to the result: a record is written only when its new points differ
    // from them, so with the default 0 an entry that scores 0 sends nothing.
    static ResultManagerEcho::Competitor Competitor(uint32_t id, const std::string& className,
                                                    uint8_t status = 0, double points = 0.0) {
        ResultManagerEcho::Competitor c{id, std::to_string(id), "First", "Last"};
        c.className = className;
        c.status = status;
        c.points = points;
        return c;
    }

    // The fixture owns the schemes, and the calculation is given plain pointers. Each scheme sits
    // in its own allocation, so earlier pointers stay valid when the vector grows, and
    // ClearSchemes does not destroy them.
    CPointsScheme* Scheme(const SchemeSpec& spec) {
        m_schemes.push_back(MakeScheme(spec));
        return m_schemes.back().get();
    }

    // Opens the view, lets the server answer, and returns the points commits sent meanwhile: one
    // line per commit, "id=points" for each record it changed.
    std::vector<std::string> Run() {
        // The count is taken before the view opens, so that commits of earlier calculations in the
        // same test are left out.
        const size_t sent = m_echo.Sent().size();
        // The assertion can't be a fatal one, since those need a function that returns void.
        EXPECT_TRUE(m_points.OpenView());
        m_echo.Answer();
        return PointsCommits(sent);
    }

    std::vector<std::string> PointsCommits(size_t from) const {
        std::vector<std::string> commits;
        const std::vector<CMessage*> sent = m_echo.Sent();
        for (size_t i = from; i < sent.size(); ++i) {
            CMessage& message = *sent[i];
            // Competitors and merge rows come in different messages with the same frame: the
            // owner's id, a count, then an id and a record for each entry.
            const bool merge = message.GetId() == DM_ModifyMergeRow;
            if (message.GetId() != DM_ModifyCompetitor && !merge) {
                continue;
            }
            // Reading has to start at the first field, wherever the message was left.
            message.Rewind();
            uint32_t owner = 0;
            int32_t count = 0;
            message.GetUInt32(owner).GetInt32(count);
            std::string line;
            // The loop also stops when a read fails, so a wrong count can't keep it running on a
            // spent message.
            for (int32_t n = 0; n < count && !message.Failed(); ++n) {
                uint32_t id = 0;
                message.GetUInt32(id);
                double points = 0.0;
                if (merge) {
                    // The whole record is read although only the points are wanted, because the id
                    // of the next entry follows it.
                    CBaseMergeRow row;
                    row.Serialize(message, true);
                    points = row.GetPoints();
                } else {
                    CBaseCompetitor competitor;
                    competitor.Serialize(message, true);
                    points = competitor.GetPoints();
                }
                line += (line.empty() ? "" : " ") + std::to_string(id) + "=" + PointsText(points);
            }
            // A commit without records would add an empty line, so it would show up in the
            // comparison instead of going unnoticed.
            commits.push_back(line);
        }
        return commits;
    }

    // Reads the run held by the comm, so it shows the assignment only after Run has let the server
    // answer.
    std::string StoredAssignment() {
        std::string text;
        m_echo.Comm().FindRun(kRun)->GetExtraSettings().GetString(CPoints::kAssignmentKey, text);
        return text;
    }

    // Members are destroyed in reverse order: m_points goes first, while the schemes and the comm
    // it was given pointers to still exist.
    ResultManagerEcho m_echo;
    CompetitorWatcher m_watcher;
    std::vector<std::unique_ptr<CPointsScheme>> m_schemes;
    CPoints m_points;
};

TEST_F(PointsTest, OpensTheResultsOfTheRunByTypeAndOfTheMerge) {
    m_echo.SetClassResults(kRun, {{1, 1, "1", "MX1"}});
    ASSERT_TRUE(m_points.OpenView());
    ASSERT_EQ(m_points.GetViews().size(), 1u);
    const CVxView* view = m_points.GetViews()[0];
    EXPECT_EQ(view->GetName(), "lgView_Results");
    EXPECT_EQ(view->GetParameters().GetInt64Value("UniqueID"), static_cast<int64_t>(kRun));
    // The test does not fix the kind of the loaded run. A race is expected to sort by 0 and
    // another kind by 1, and the run added below is of the other kind, so both are covered either
    // way.
    const bool race = m_echo.Comm().FindRun(kRun)->GetType() == CBaseRun::kTypeRace;
    EXPECT_EQ(view->GetParameters().GetInt64Value("SortType"), race ? 0 : 1);

    // A new run of the other kind, as the server makes it.
    CModifyRun* added = m_echo.Comm().NewRun();
    added->SetEventId(RMCommFixture::kEvent);
    added->SetType(race ? 1 : CBaseRun::kTypeRace);
    m_echo.Comm().CommitChanges(0, 0);
    // The new run is in the store only after the server's answer.
    m_echo.Answer();
    // The id the echo gives the added run; the assertion below stops the test if it is not found
    // under it.
    constexpr uint32_t kAdded = 0x40000100;
    ASSERT_NE(m_echo.Comm().FindRun(kAdded), nullptr);
    ASSERT_EQ(m_echo.Comm().FindRun(kAdded)->GetType() == CBaseRun::kTypeRace, !race);
    // Opening again for another id replaces the earlier view, so the count stays at one.
    m_points.SetId(kAdded);
    ASSERT_TRUE(m_points.OpenView());
    ASSERT_EQ(m_points.GetViews().size(), 1u);
    EXPECT_EQ(m_points.GetViews()[0]->GetParameters().GetInt64Value("SortType"), race ? 1 : 0);

    m_points.SetId(kMerge);
    ASSERT_TRUE(m_points.OpenView());
    ASSERT_EQ(m_points.GetViews().size(), 1u);
    EXPECT_EQ(m_points.GetViews()[0]->GetName(), "lgView_MergeResults");
    EXPECT_EQ(m_points.GetViews()[0]->GetParameters().GetInt64Value("UniqueID"),
              static_cast<int64_t>(kMerge));

    // A run the store does not hold opens nothing.
    m_points.SetId(0x40000999);
    // A failed opening also drops the merge's view opened before it.
    EXPECT_FALSE(m_points.OpenView());
    EXPECT_TRUE(m_points.GetViews().empty());
}

// A TAB separates the class names, and one at the end closes the list without adding a further
// name: both forms of MX1 and MX2 give two names.
TEST_F(PointsTest, ClassKeysNameTheirClasses) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(CPoints::SplitClassKey("MX1"), Names{"MX1"});
    EXPECT_EQ(CPoints::SplitClassKey("MX1\tMX2"), (Names{"MX1", "MX2"}));
    EXPECT_EQ(CPoints::SplitClassKey("MX1\tMX2\t"), (Names{"MX1", "MX2"}));
    EXPECT_EQ(CPoints::SplitClassKey(""), Names{""});
    EXPECT_EQ(CPoints::SplitClassKey("\t"), Names{""});
}

// The points of a run's groups, each group's changes in one commit of their own.
TEST_F(PointsTest, AwardsThePointsOfEachGroupInItsOwnCommit) {
    struct Case {
        const char* what;
        std::vector<ResultManagerEcho::Competitor> competitors;
        // The second value of a row is its position, whatever its place in the list. A fifth value
        // of 0 marks the row as not classified.
        std::vector<ClassResultRow> rows;
        // A list and not a map, so the schemes are added in the order written here. The case with
        // "b" added before "B" shows that the commits follow the byte order of the keys, with "B"
        // first.
        std::vector<std::pair<std::string, SchemeSpec>> schemes;
        std::vector<std::string> commits;
    };
    const SchemeSpec noPointsForDq{"Club", 0, {25, 20, 16, 13, 11}, {{"DQ", {0, 0}}}};
    const SchemeSpec fixedNotClassified{
        "Club", 0, {25, 20, 16, 13, 11}, {{"NOT_CLASSIFIED", {1, 2.5}}}};
    // No table is given, because assign type 2 takes its points from the size of the group.
    SchemeSpec descending{"Built-in: Descending scheme", 2};
    std::vector<ResultManagerEcho::Competitor> ten;
    std::vector<ClassResultRow> tenRows;
    std::string tenPoints;
    // In a group of ten, position n scores 10 - n + 1. Entry 1 therefore gets 10 and entry 10 gets
    // 1, which is 11 - id.
    for (uint32_t id = 1; id <= 10; ++id) {
        ten.push_back(Competitor(id, "MX1"));
        // Scripted last to first: the view's order is the position's.
        tenRows.insert(tenRows.begin(), {static_cast<int32_t>(id), static_cast<int32_t>(id),
                                         std::to_string(id), "MX1"});
        tenPoints +=
            (tenPoints.empty() ? "" : " ") + std::to_string(id) + "=" + std::to_string(11 - id);
    }
    // Positions are counted again inside the group of a key. With MX1 and MX2 together, the rows
    // at 1, 3 and 4 become 1, 2 and 3 and score 25, 20 and 16. A row that scores nothing, or has
    // no competitor record, still takes its place, so the one behind a disqualified second gets 16
    // and not 20. Rows with the same position are counted one after the other. Class names are
    // compared whole: "Pro Am" is not part of "Pro".
    const std::vector<Case> cases = {
        {"one class; other classes take no position",
         {Competitor(1, "MX1"), Competitor(2, "MX2"), Competitor(3, "MX1")},
         {{2, 1, "2", "MX2"}, {3, 3, "3", "MX1"}, {1, 2, "1", "MX1"}},
         {{"MX1", kClub}},
         {"1=25 3=20"}},
        {"two classes in one key count together, by position",
         {Competitor(1, "MX1"), Competitor(2, "MX2"), Competitor(3, "MX1"), Competitor(4, "MX3")},
         {{1, 1, "1", "MX1"}, {4, 2, "4", "MX3"}, {2, 3, "2", "MX2"}, {3, 4, "3", "MX1"}},
         {{"MX1\tMX2", kClub}},
         {"1=25 2=20 3=16"}},
        {"every class with a trailing TAB, and a class named like a prefix left out",
         {Competitor(1, "Pro"), Competitor(2, "Pro Am"), Competitor(3, "Am")},
         {{1, 1, "1", "Pro"}, {2, 2, "2", "Pro Am"}, {3, 3, "3", "Am"}},
         {{"Am\tPro\t", kClub}},
         {"1=25 3=20"}},
        {"two keys, in byte order, a commit each",
         {Competitor(1, "b"), Competitor(2, "B"), Competitor(3, "b")},
         {{1, 1, "1", "b"}, {2, 2, "2", "B"}, {3, 3, "3", "b"}},
         {{"b", kClub}, {"B", {"Ten", 0, {10}}}},
         {"2=10", "1=25 3=20"}},
        {"a DQ without points keeps its position",
         {Competitor(1, "MX1"), Competitor(2, "MX1", 3), Competitor(3, "MX1"),
          Competitor(4, "MX1", 7)},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1"}, {3, 3, "3", "MX1"}, {4, 4, "4", "MX1"}},
         {{"MX1", noPointsForDq}},
         {"1=25 3=16"}},
        {"not classified without a rule scores its position",
         {Competitor(1, "MX1"), Competitor(2, "MX1")},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1", 0}},
         {{"MX1", kClub}},
         {"1=25 2=20"}},
        {"not classified with a rule takes the rule; a status rule goes first",
         {Competitor(1, "MX1"), Competitor(2, "MX1"), Competitor(3, "MX1", 3)},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1", 0}, {3, 3, "3", "MX1", 0}},
         {{"MX1", {"Club", 0, {25, 20, 16}, {{"NOT_CLASSIFIED", {1, 2.5}}, {"DQ", {1, 1}}}}}},
         {"1=25 2=2.5 3=1"}},
        {"descending over a group of ten", ten, tenRows, {{"MX1", descending}}, {tenPoints}},
        {"beyond the table nothing, and no write of the 0 stored",
         {Competitor(1, "MX1"), Competitor(2, "MX1"), Competitor(3, "MX1")},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1"}, {3, 3, "3", "MX1"}},
         {{"MX1", {"Two", 0, {5, 3}}}},
         {"1=5 2=3"}},
        {"a row without a record takes a position",
         {Competitor(1, "MX1"), Competitor(3, "MX1")},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1"}, {3, 3, "3", "MX1"}},
         {{"MX1", kClub}},
         {"1=25 3=16"}},
        {"equal positions never share points",
         {Competitor(1, "MX1"), Competitor(2, "MX1"), Competitor(3, "MX1")},
         {{1, 1, "1", "MX1"}, {2, 1, "2", "MX1"}, {3, 3, "3", "MX1"}},
         {{"MX1", kClub}},
         {"1=25 2=20 3=16"}},
        {"points already stored are not written again",
         {Competitor(1, "MX1", 0, 25), Competitor(2, "MX1", 0, 7), Competitor(3, "MX1", 0, 16)},
         {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1"}, {3, 3, "3", "MX1"}},
         {{"MX1", kClub}},
         {"2=20"}},
    };
    // One calculation serves all the cases, so the schemes are cleared first; otherwise a key of
    // the case before would still take part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCompetitors(c.competitors);
        m_echo.SetClassResults(kRun, c.rows);
        m_points.ClearSchemes();
        for (const auto& [key, spec] : c.schemes) {
            m_points.AddScheme(key, Scheme(spec));
        }
        EXPECT_EQ(Run(), c.commits);
        EXPECT_TRUE(m_points.IsDone());
    }
}

TEST_F(PointsTest, ComputesOncePerOpeningAndAgainWhenOpenedAgain) {
    SetCompetitors({Competitor(1, "MX1"), Competitor(2, "MX1")});
    m_echo.SetClassResults(kRun, {{1, 1, "1", "MX1"}, {2, 2, "2", "MX1"}});
    m_points.AddScheme("MX1", Scheme(kClub));
    EXPECT_EQ(Run(), std::vector<std::string>{"1=25 2=20"});

    // The server sends the rows again: nothing is computed.
    const size_t sent = m_echo.Sent().size();
    m_echo.SetClassResults(kRun, {{2, 1, "2", "MX1"}, {1, 2, "1", "MX1"}});
    CVxView* view = m_points.GetViews()[0];
    // The notice is given to the calculation directly, as the open view would give it. The rows
    // now have 2 ahead of 1, so a second calculation would change both records.
    m_points.OnViewRowsChanged(CVxViewObserver::kAllRows, view);
    m_echo.Answer();
    EXPECT_TRUE(PointsCommits(sent).empty());
    // Nothing at all was sent, so the assignment was not stored again either.
    EXPECT_EQ(m_echo.Sent().size(), sent);

    // A changed assignment, opened again, is computed with the new scheme.
    m_points.ClearSchemes();
    // Opening again picks up the rows swapped above: 2 is first and scores 1, and 1 is second and
    // scores 2. The commit lists them by position, not by id.
    m_points.AddScheme("MX1", Scheme({"Ascending", 1}));
    // Ascending: the points are the position.
    EXPECT_EQ(Run(), std::vector<std::string>{"2=1 1=2"});
    EXPECT_NE(StoredAssignment().find("SCHEME=\"Ascending\""), std::string::npos);
}

TEST_F(PointsTest, StoresTheAssignmentAndTheLiveSchemesOnTheRun) {
    SetCompetitors({Competitor(1, "MX1")});
    m_echo.SetClassResults(kRun, {{1, 1, "1", "MX1"}});
    // The pointer is kept so that the stored block can be compared with what this scheme writes.
    CPointsScheme* club = Scheme(kClub);
    m_points.AddScheme("MX1", club);
    m_points.SetLivePoints(true);
    Run();
    EXPECT_EQ(StoredAssignment(), kOneKey);
    // With live points on, the run holds one block for each class key, and the block is the scheme
    // file byte for byte.
    const CBaseRun::DataBlocks live = m_echo.Comm().FindRun(kRun)->GetDataBlocks();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.at("MX1"), club->WriteXml());

    // Three keys, in byte order; live points off empty the map.
    m_points.AddScheme("MX2\tMX3\t", Scheme({"Ten", 0, {10}}));
    m_points.AddScheme("Junior", Scheme({"Built-in: Ascending scheme", 1}));
    // Turning live points off has to remove the block stored by the first calculation, not just
    // leave it as it was.
    m_points.SetLivePoints(false);
    Run();
    // PERCLASS is 0 for the single key above and 1 for these three. The key is stored as it was
    // added, with the TAB at its end.
    EXPECT_EQ(StoredAssignment(),
              "<ASSIGN PERCLASS=\"1\">\r\n"
              "<POINTS CLASS=\"Junior\" SCHEME=\"Built-in: Ascending scheme\"/>\r\n"
              "<POINTS CLASS=\"MX1\" SCHEME=\"Club\"/>\r\n"
              "<POINTS CLASS=\"MX2\tMX3\t\" SCHEME=\"Ten\"/>\r\n"
              "</ASSIGN>\r\n");
    EXPECT_TRUE(m_echo.Comm().FindRun(kRun)->GetDataBlocks().empty());
}

TEST_F(PointsTest, AwardsAMergesRowsAndStoresItsAssignment) {
    std::vector<resultviews::MergeResultRow> rows = {{11, 1, "11", "A", "A", 0.0, ""},
                                                     {12, 2, "12", "B", "B", 0.0, ""},
                                                     {13, 3, "13", "C", "C", 0.0, ""}};
    // Row 12 is disqualified in the merge's own record; the result rows below carry no status.
    rows[1].status = 3;
    m_echo.SetMergeRows(kMerge, rows);
    MergeWatcher watcher;
    watcher.Attach(m_echo.Comm().FindMerge(kMerge));
    // The merge has its rows only after the answer, and without them there would be no records to
    // award.
    m_echo.Answer();
    ASSERT_EQ(m_echo.Comm().FindMerge(kMerge)->GetRowCount(), 3u);
    // The rows come out of order, and 99 has no row in the merge. It takes position 4, worth 13
    // points, but nothing is written for it.
    m_echo.SetClassResults(
        kMerge,
        {{12, 2, "12", "MX1"}, {13, 3, "13", "MX1"}, {11, 1, "11", "MX1"}, {99, 4, "99", "MX1"}});
    m_points.SetId(kMerge);
    m_points.SetLivePoints(true);
    // Row 12 is second and would score 20, but the DQ rule gives it 1.5. It keeps its position, so
    // 13 stays third with 16.
    m_points.AddScheme("MX1", Scheme({"Club", 0, {25, 20, 16, 13}, {{"DQ", {1, 1.5}}}}));
    const size_t sent = m_echo.Sent().size();
    EXPECT_EQ(Run(), std::vector<std::string>{"11=25 12=1.5 13=16"});
    CMerge* merge = m_echo.Comm().FindMerge(kMerge);
    // The points must also have reached the row in the store, not just the message.
    EXPECT_EQ(merge->FindRow(12)->GetPoints(), 1.5);
    std::string assignment;
    // A merge keeps its assignment in its parameters, under the same key that a run uses in its
    // extra settings.
    merge->GetParameters().GetString(CPoints::kAssignmentKey, assignment);
    EXPECT_EQ(assignment, kOneKey);
    // No run is touched for a merge, live points or not.
    for (size_t i = sent; i < m_echo.Sent().size(); ++i) {
        EXPECT_NE(m_echo.Sent()[i]->GetId(), DM_ModifyRun);
    }
    // The watcher is local to this test, so it leaves the merge before it goes out of scope; the
    // merge lives on in the fixture.
    watcher.Detach(merge);
}

}  // namespace
