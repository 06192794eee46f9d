// The points wizard's rows without a window: the rows of a run's or merge's classes, one scheme
// for all against schemes per class, combining classes, the stored assignment (exact class keys,
// PERCLASS, unknown schemes, a text that is no XML, the group's first stored assignment) and what
// is handed to the calculation.
#include "console/championship/PointsAssignmentRows.h"

#include "console/championship/Points.h"
#include "console/championship/PointsScheme.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CPoints;
using Championship::CPointsScheme;
using Championship::PointsAssignmentRows;

// Adds nothing to its base; a test needs an object it can attach to a merge.
class MergeWatcher : public CMergeRowsObserver {};

// Supplies two schemes, Club and Open, owned by the fixture. Rows and calculation are given plain
// pointers to them, so both have to be gone before the fixture is.
class PointsAssignmentRowsTest : public ::testing::Test {
protected:
    PointsAssignmentRowsTest() {
        for (const char* name : {"Club", "Open"}) {
            auto scheme = std::make_unique<CPointsScheme>();
            scheme->SetName(name);
            m_schemes[name] = std::move(scheme);
        }
    }

    // Gives null for a name the fixture does not have. The stored assignments use that for a
    // scheme that no longer exists, "Gone".
    CPointsScheme* Scheme(const std::string& name) {
        const auto found = m_schemes.find(name);
        return found != m_schemes.end() ? found->second.get() : nullptr;
    }
    PointsAssignmentRows::SchemeFinder Finder() {
        return [this](const std::string& name) { return Scheme(name); };
    }

    PointsAssignmentRows Filled(const std::vector<std::string>& classes) {
        PointsAssignmentRows rows;
        rows.Fill(classes, "Use one points scheme", "Select a points scheme per class");
        return rows;
    }

    // Each row as "label|key|scheme", the key's TABs shown as '>'.
    static std::vector<std::string> Describe(const PointsAssignmentRows& rows) {
        std::vector<std::string> lines;
        for (const PointsAssignmentRows::Row& row : rows.GetRows()) {
            // A copy, so that making the TABs visible does not change the row's own key.
            std::string key = row.key;
            for (char& c : key) {
                c = c == '\t' ? '>' : c;
            }
            lines.push_back(row.label + "|" + key + "|" +
                            (row.scheme != nullptr ? row.scheme->GetName() : ""));
        }
        return lines;
    }

    std::map<std::string, std::unique_ptr<CPointsScheme>> m_schemes;
};

using Lines = std::vector<std::string>;

// Two or more classes give a fixed layout that the row numbers in the later tests rest on: 0 is
// the row for all classes, 1 is empty, 2 is the heading, and the classes start at 3.
TEST_F(PointsAssignmentRowsTest, RowsOfTwoClassesOneAndNone) {
    // The key for all classes has a TAB after each name, the last one included, while a class
    // row's key is the bare name.
    EXPECT_EQ(Describe(Filled({"A", "B"})),
              (Lines{"Use one points scheme|A>B>|", "||", "Select a points scheme per class||",
                     "A|A|", "B|B|"}));
    // A single class needs no choice between the two ways, so it gets one plain row and neither
    // heading.
    const PointsAssignmentRows one = Filled({"MX1"});
    EXPECT_EQ(Describe(one), (Lines{"MX1|MX1|"}));
    EXPECT_FALSE(one.IsBold(0));
    EXPECT_TRUE(Filled({}).GetRows().empty());
}

TEST_F(PointsAssignmentRowsTest, OneSchemeForAllAndSchemesPerClassExcludeEachOther) {
    PointsAssignmentRows rows = Filled({"A", "B"});
    EXPECT_FALSE(rows.HasAnyScheme());
    rows.SetScheme(0, Scheme("Open"));
    // Setting a class row clears the row for all classes. The reverse follows below, where setting
    // row 0 empties both class rows.
    rows.SetScheme(3, Scheme("Club"));
    EXPECT_EQ(Describe(rows)[0], "Use one points scheme|A>B>|");
    EXPECT_EQ(Describe(rows)[3], "A|A|Club");
    rows.SetScheme(4, Scheme("Open"));
    rows.SetScheme(0, Scheme("Club"));
    EXPECT_EQ(Describe(rows), (Lines{"Use one points scheme|A>B>|Club", "||",
                                     "Select a points scheme per class||", "A|A|", "B|B|"}));
    EXPECT_TRUE(rows.HasAnyScheme());
    // The empty row and the heading take none.
    rows.SetScheme(1, Scheme("Open"));
    // Neither call may have an effect, not even that of clearing the scheme already on row 0,
    // which is checked next.
    rows.SetScheme(2, Scheme("Open"));
    EXPECT_FALSE(rows.TakesScheme(1));
    EXPECT_EQ(rows.GetRows()[1].scheme, nullptr);
    EXPECT_EQ(rows.GetRows()[2].scheme, nullptr);
    // What the list shows of them.
    EXPECT_EQ(rows.SchemeText(0, "Select a scheme"), "Club");
    EXPECT_EQ(rows.SchemeText(2, "Select a scheme"), "");
    // The prompt stands in for a missing scheme on a row that could take one; the heading above
    // shows nothing.
    EXPECT_EQ(rows.SchemeText(3, "Select a scheme"), "Select a scheme");
    EXPECT_TRUE(rows.IsBold(0));
    EXPECT_TRUE(rows.IsBold(2));
    EXPECT_FALSE(rows.IsBold(3));
    EXPECT_FALSE(rows.IsWithoutScheme(0));
    // The heading has no scheme either, but it cannot take one and so is not reported as lacking
    // it.
    EXPECT_FALSE(rows.IsWithoutScheme(2));
    EXPECT_TRUE(rows.IsWithoutScheme(3));
}

TEST_F(PointsAssignmentRowsTest, CombiningJoinsTheSelectedClassesIntoANewLastRow) {
    PointsAssignmentRows rows = Filled({"A", "B", "C"});
    // Set on A, which is about to be combined, so that the new row can be seen to start without a
    // scheme.
    rows.SetScheme(3, Scheme("Club"));
    // The heading rows among the selection are passed over.
    EXPECT_EQ(rows.Combine({4, 2, 3, 0}), 4);
    EXPECT_EQ(Describe(rows), (Lines{"Use one points scheme|A>B>C>|", "||",
                                     "Select a points scheme per class||", "C|C|", "A, B|A>B|"}));
    // A refusal returns -1 and leaves the rows alone, as the next call with the same rows shows.
    EXPECT_EQ(rows.Combine({3}), -1) << "one class is nothing to combine";
    // Joining a row that is itself joined takes its classes over one by one: C with "A, B" gives
    // the key C>A>B>less its last TAB, now at index 3.
    EXPECT_EQ(rows.Combine({3, 4}), 3);
    EXPECT_EQ(Describe(rows).back(), "C, A, B|C>A>B|");
}

TEST_F(PointsAssignmentRowsTest, StoredAssignments) {
    struct Case {
        const char* what;
        std::vector<std::string> classes;
        std::string stored;
        // What ApplyAssignment returns. False stands for a text that is no XML; an empty text
        // counts as readable and simply assigns nothing.
        bool readable;
        // The scheme of every row, in order.
        Lines schemes;
    };
    // The scheme lists follow the row layout, so two classes need five entries of which the last
    // two are the classes. A case with one class has a single entry.
    const std::vector<Case> cases = {
        {"PERCLASS 0 puts the scheme on the first row, whatever its class",
         {"A", "B"},
         R"(<ASSIGN PERCLASS="0"><POINTS CLASS="B" SCHEME="Club"/></ASSIGN>)",
         true,
         {"Club", "", "", "", ""}},
        {"per class, each class key exactly",
         {"A", "B"},
         R"(<ASSIGN PERCLASS="1"><POINTS CLASS="A" SCHEME="Club"/><POINTS CLASS="B" SCHEME="Open"/></ASSIGN>)",
         true,
         {"", "", "", "Club", "Open"}},
        {"Pro never takes the row of Pro Am, even when that row comes first",
         {"Pro Am", "Pro"},
         R"(<ASSIGN PERCLASS="1"><POINTS CLASS="Pro" SCHEME="Club"/></ASSIGN>)",
         true,
         {"", "", "", "", "Club"}},
        {"an unknown scheme and an unknown class leave their rows empty",
         {"A", "B"},
         R"(<ASSIGN PERCLASS="1"><POINTS CLASS="A" SCHEME="Gone"/><POINTS CLASS="C" SCHEME="Club"/></ASSIGN>)",
         true,
         {"", "", "", "", ""}},
        {"one class takes the scheme whatever PERCLASS says",
         {"MX1"},
         R"(<ASSIGN PERCLASS="1"><POINTS CLASS="MX2" SCHEME="Open"/></ASSIGN>)",
         true,
         {"Open"}},
        {"a stored text that is no XML",
         {"A", "B"},
         "PointsScheme <ASSIGN",
         false,
         {"", "", "", "", ""}},
        {"no assignment", {"A", "B"}, "", true, {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Names the case in the output when one of the checks in this pass fails.
        SCOPED_TRACE(c.what);
        PointsAssignmentRows rows = Filled(c.classes);
        EXPECT_EQ(rows.ApplyAssignment(c.stored, Finder()), c.readable);
        Lines schemes;
        for (const auto& row : rows.GetRows()) {
            schemes.push_back(row.scheme != nullptr ? row.scheme->GetName() : "");
        }
        EXPECT_EQ(schemes, c.schemes);
    }
}

TEST_F(PointsAssignmentRowsTest, TheAssignmentAndTheLiveFlagGoToTheCalculation) {
    PointsAssignmentRows rows = Filled({"A", "B", "C"});
    // Leaves C at row 3 and the joined "A, B" at row 4, so the two schemes set below go to C and
    // to A with B in that order.
    rows.Combine({3, 4});
    rows.SetScheme(3, Scheme("Open"));
    rows.SetScheme(4, Scheme("Club"));
    CPoints points;
    // Must be gone afterwards: handing over replaces the schemes of the calculation and does not
    // add to them.
    points.AddScheme("stale", Scheme("Club"));
    rows.HandTo(points, true);
    ASSERT_EQ(points.GetSchemes().size(), 2u);
    // The classes of a joined row are separated by a TAB with none at the end, and the pair makes
    // one entry, not one for each class.
    EXPECT_EQ(points.GetSchemes().at("A\tB"), Scheme("Club"));
    EXPECT_EQ(points.GetSchemes().at("C"), Scheme("Open"));
    EXPECT_TRUE(points.GetLivePoints());
}

// The classes and the stored assignment as the store holds them.
class PointsAssignmentStoreTest : public PointsAssignmentRowsTest {
protected:
    // The base fixture has made the schemes by now; what this adds is a loaded store.
    PointsAssignmentStoreTest() { m_echo.Load(); }

    // Writes the text as another console would have saved it. The change is edited, committed and
    // then answered, and without the answer the run read back would not yet carry it.
    void Store(uint32_t runId, const std::string& text) {
        m_echo.Comm().ModifyRun(runId)->GetExtraSettings().SetString(CPoints::kAssignmentKey, text);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }

    ResultManagerEcho m_echo;
};

TEST_F(PointsAssignmentStoreTest, ClassesOfARunLeaveHiddenCompetitorsOutAndAMergeTakesItsRows) {
    constexpr uint32_t kRun = RMCommFixture::kRun;
    constexpr uint32_t kMerge = 0x20000001;
    ResultManagerEcho::Competitor hidden{4, "4", "Di", "Eck"};
    hidden.className = "Guest";
    // The one competitor in Guest, so that class must vanish from the result along with the
    // competitor.
    hidden.hidden = 1;
    std::vector<ResultManagerEcho::Competitor> competitors = {
        {1, "1", "Al", "Berg"}, {2, "2", "Bo", "Cole"}, {3, "3", "Cy", "Dahl"}, hidden};
    // Two riders in "b" and one in "B": the same class is listed once, but names that differ in
    // case stay two classes.
    competitors[0].className = "b";
    competitors[1].className = "B";
    competitors[2].className = "b";
    m_echo.SetCompetitors(kRun, competitors);
    MergeWatcher watcher;
    m_echo.SetMergeRows(kMerge, {{11, 1, "11", "A", "A", 0.0, "", 0, "Pro Am"},
                                 {12, 2, "12", "B", "B", 0.0, "", 0, "Pro"}});
    // Attaching comes before the answer, so that the rows have reached the store when ClassesOf
    // reads it.
    watcher.Attach(m_echo.Comm().FindMerge(kMerge));
    m_echo.Answer();
    class Opener : public CCompetitorsObserver {
    } opener;
    opener.Attach(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    EXPECT_EQ(PointsAssignmentRows::ClassesOf(m_echo.Comm(), kRun), (Lines{"B", "b"}));
    // Sorted by name, since the rows were given with Pro Am first.
    EXPECT_EQ(PointsAssignmentRows::ClassesOf(m_echo.Comm(), kMerge), (Lines{"Pro", "Pro Am"}));
    // An id the store does not know gives an empty list rather than a failure.
    EXPECT_TRUE(PointsAssignmentRows::ClassesOf(m_echo.Comm(), 0x40000999).empty());
}

TEST_F(PointsAssignmentStoreTest, ARunWithoutAnAssignmentTakesTheFirstOfItsGroup) {
    constexpr uint32_t kRun = RMCommFixture::kRun;
    constexpr uint32_t kOther = RMCommFixture::kOtherRun;
    const std::string other = R"(<ASSIGN PERCLASS="0"><POINTS CLASS="A" SCHEME="Open"/></ASSIGN>)";
    std::vector<uint32_t> unreadable;
    // Collects the ids of runs whose stored text could not be read, as the callback reports them.
    const auto note = [&unreadable](uint32_t id) { unreadable.push_back(id); };
    // No run of the group has an assignment yet, and the result is an empty text with nothing
    // reported.
    EXPECT_EQ(PointsAssignmentRows::StoredAssignment(m_echo.Comm(), kRun, note), "");
    Store(kOther, other);
    EXPECT_EQ(PointsAssignmentRows::StoredAssignment(m_echo.Comm(), kRun, note), other);
    // A text that is no XML is reported and passed over.
    Store(kRun, "not <xml");
    // The run's own text is unreadable, so the search goes on to the other run as if the first had
    // none.
    EXPECT_EQ(PointsAssignmentRows::StoredAssignment(m_echo.Comm(), kRun, note), other);
    // Reported once and for this run alone: the two earlier calls, made while it had no text,
    // added nothing to the list.
    EXPECT_EQ(unreadable, (std::vector<uint32_t>{kRun}));
    const std::string own = R"(<ASSIGN PERCLASS="1"><POINTS CLASS="B" SCHEME="Club"/></ASSIGN>)";
    Store(kRun, own);
    // A readable text of the run's own comes before that of the group, although the other run
    // still has one.
    EXPECT_EQ(PointsAssignmentRows::StoredAssignment(m_echo.Comm(), kRun, note), own);
}

}  // namespace
