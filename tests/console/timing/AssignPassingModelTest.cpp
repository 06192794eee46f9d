// The manual passing assignment's rules: the passings it collects from a real lap view, the
// transponder code and free manual number an assignment gives, and the time the picker writes.
#include "console/timing/AssignPassingModel.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Checks the rules for assigning a passing that came in without a competitor. Two tests deliver
// scripted rows to a lap view: one reads back which ids the model's buffer, following that view,
// collects and drops, the other what the time picker may write. The remaining tests mostly call
// the model's static functions with hand-made targets and competitors, so they need no messages.
// Transponder codes carry a number in the low bits and a driver index in the top three, and many
// of the expected values are built that way.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
// Ten o'clock as microseconds since midnight. It is less than one day, which is how these tests
// write a time of day, as opposed to a universal time counted from 1970.
constexpr int64_t kTen = 36'000 * kSecond;
constexpr int64_t kDay = 86'400 * kSecond;
// 18 December 2026, 00:00 universal time, in microseconds since 1970.
constexpr int64_t kDayStart = 20'805 * kDay;

using Model = AssignPassingModel;
using Verdict = AssignPassingModel::Verdict;
using Ids = std::vector<uint32_t>;

// A time of 0 means "use the default", which is the id in seconds after ten, so passing 2 lies at
// 10:00:02 and higher ids come later. Only a positive competitor brings a transponder; with -1 the
// row has none.
RMLapRow Passing(uint32_t id, int32_t competitor, uint32_t kind, int64_t time = 0) {
    return LapRow(id, time != 0 ? time : kTen + id * kSecond, competitor, kind,
                  competitor > 0 ? 1000 : CRMLapViewRow::kNoTransponder);
}

// Both ends are included: Range(10000, 15999) holds 6000 numbers and leaves 16000 free.
std::unordered_set<uint32_t> Range(uint32_t first, uint32_t last) {
    std::unordered_set<uint32_t> taken;
    for (uint32_t number = first; number <= last; ++number) {
        taken.insert(number);
    }
    return taken;
}

// The model is declared after the echo, so it is destroyed first, while the result manager
// connection behind its view still exists. The view pointer comes from that connection and is not
// deleted here.
class AssignPassingModelTest : public ::testing::Test {
protected:
    // Passing 1 is set at the server before the buffer follows the view, and Answer then brings it
    // in with the view's first content. That makes it a passing that was there before, which the
    // first test expects the buffer to ignore. Rows delivered after this point count as new.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}});
        m_echo.SetLapRows(kRun, {Passing(1, -1, CRMLapViewRow::kKindManual)});
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        m_model.GetBuffer().Follow(m_view);
        m_echo.Answer();
    }

    // The expected texts, such as "In buffer: 0", are the English ones.
    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    Model m_model;
    CRMLapView* m_view = nullptr;
};

// Follows the buffer through its whole life: ignoring old rows, collecting by kind and missing
// competitor, and dropping ids on two different messages. The text counts the passings waiting
// behind the one being assigned, so four ids read "In buffer: 3", and both one and none read 0.
TEST_F(AssignPassingModelTest, CollectsLaterPassingsWithoutCompetitorUntilAssignedOrRemoved) {
    EXPECT_TRUE(m_model.GetBuffer().IsEmpty()) << "a passing there before is not collected";
    EXPECT_EQ(m_model.InBufferText(), "In buffer: 0");
    m_echo.DeliverRowAdded(Passing(2, -1, CRMLapViewRow::kKindManual));
    EXPECT_EQ(m_model.InBufferText(), "In buffer: 0") << "one passing shows 0";
    m_echo.DeliverRowAdded(Passing(3, -1, CRMLapViewRow::kKindPhotocell));
    m_echo.DeliverRowAdded(Passing(4, -1, CRMLapViewRow::kKindPhotocell2));
    m_echo.DeliverRowAdded(Passing(5, -1, CRMLapViewRow::kKindCameraPhotocell));
    // From here on the rows must be left out: a transponder passing and a flag because of their
    // kind, and passing 7 because it already has a competitor although its kind is manual.
    m_echo.DeliverRowAdded(Passing(6, -1, CRMLapViewRow::kKindTransponder));
    m_echo.DeliverRowAdded(Passing(7, 1, CRMLapViewRow::kKindManual));
    m_echo.DeliverRowAdded(Passing(8, -1, CRMLapViewRow::kKindFlag));
    EXPECT_EQ(m_model.GetBuffer().GetIds(), (Ids{2, 3, 4, 5}));
    EXPECT_EQ(m_model.InBufferText(), "In buffer: 3");

    // 2 is assigned at another console, 3 only deleted there, 4 leaves the view.
    RMLapRow deleted = Passing(3, -1, CRMLapViewRow::kKindPhotocell);
    deleted.flags |= CRMLapViewRow::kFlagDeleted;
    // This message lists only the changed rows, so 4 and 5 stay although they are not in it.
    // Passing 2 goes because it has a competitor now; passing 3 has only the deleted flag and
    // stays.
    m_echo.DeliverRows(RM_LapRowsChanged, {Passing(2, 1, CRMLapViewRow::kKindManual), deleted});
    EXPECT_EQ(m_model.GetBuffer().GetIds(), (Ids{3, 4, 5}));
    // An update carries the complete list, so a row missing from it is gone from the view. Passing
    // 4 is left out here and drops from the buffer, while deleted passing 3 is still listed and
    // stays.
    m_echo.DeliverRows(RM_LapRowsUpdate, {Passing(1, -1, CRMLapViewRow::kKindManual),
                                          Passing(2, 1, CRMLapViewRow::kKindManual), deleted,
                                          Passing(5, -1, CRMLapViewRow::kKindCameraPhotocell)});
    EXPECT_EQ(m_model.GetBuffer().GetIds(), (Ids{3, 5}));

    // The rows are looked up after the last delivery, and 1, 3 and 5 were all in it, so the
    // lookups can be dereferenced. Row 1 was never collected but is still in the view and serves
    // for the manual title.
    const CRMLapViewRow& photocell = *m_view->FindRow(3);
    const CRMLapViewRow& camera = *m_view->FindRow(5);
    EXPECT_FALSE(Model::IsTimeEditable(photocell));
    EXPECT_TRUE(Model::IsTimeEditable(camera));
    EXPECT_STREQ(Model::TitleKey(photocell), "lgLabel_Assing_a_Photocell_Passing");
    EXPECT_STREQ(Model::TitleKey(camera), "lgLabel_Assing_a_Camera_Photocell_Passing");
    EXPECT_STREQ(Model::TitleKey(*m_view->FindRow(1)), "lgLabel_Assing_a_Manual_Passing");
}

// Runs the planning of an assignment through a table. A driver's own transponder is used as it is;
// otherwise the competitor's first one gets the driver index shifted to bit 29. Driver 7 on 1001
// gives 1001 | (7u << 29), while 8 << 29 would need a 33rd bit and is refused.
TEST_F(AssignPassingModelTest, AnAssignmentWritesTheRightTransponderCode) {
    // A target lists the competitor's transponders, whether it is in the run, and the chosen
    // driver's index from 0, if any. The expected transponder and the two flags are compared only
    // when the verdict is to assign.
    struct Case {
        const char* what;
        Model::Target target;
        std::unordered_set<uint32_t> taken;
        Verdict verdict;
        uint32_t transponder;
        bool addToRun;
        bool giveTransponder;
    };
    const std::unordered_set<uint32_t> none;
    // These two sets put the first free number on either side of 16000, to show that the search
    // goes on past it: 16000 with the first set, 16001 with the second.
    const std::unordered_set<uint32_t> to15999 = Range(10000, 15999);
    std::unordered_set<uint32_t> to16000 = Range(10000, 16000);
    const std::vector<Case> cases = {
        {"the competitor's transponder",
         {{1001}, true, std::nullopt},
         none,
         Verdict::kAssign,
         1001,
         false,
         false},
        {"driver 0 with its own transponder",
         {{1001, 2002}, true, 0},
         none,
         Verdict::kAssign,
         1001,
         false,
         false},
        {"driver 1 with its own transponder",
         {{1001, 2002}, true, 1},
         none,
         Verdict::kAssign,
         2002,
         false,
         false},
        {"driver 7 without own transponder",
         {{1001}, true, 7},
         none,
         Verdict::kAssign,
         1001u | (7u << 29),
         false,
         false},
        {"driver 8 does not fit three bits",
         {{1001}, true, 8},
         none,
         Verdict::kDriverIndexTooHigh,
         0,
         false,
         false},
        {"no transponder: the first free number",
         {{}, true, std::nullopt},
         none,
         Verdict::kAssign,
         10000,
         false,
         true},
        {"a first transponder of 0 is none",
         {{0}, true, std::nullopt},
         {10000},
         Verdict::kAssign,
         10001,
         false,
         true},
        {"no transponder, driver 2",
         {{}, true, 2},
         {10000},
         Verdict::kAssign,
         10001u | (2u << 29),
         false,
         true},
        {"every number to 15999 taken",
         {{}, true, std::nullopt},
         to15999,
         Verdict::kAssign,
         16000,
         false,
         true},
        {"16000 taken too",
         {{}, true, std::nullopt},
         to16000,
         Verdict::kAssign,
         16001,
         false,
         true},
        {"a group competitor not in the run",
         {{}, false, std::nullopt},
         {10000, 10001},
         Verdict::kAssign,
         10002,
         true,
         true},
        {"a group competitor with a transponder",
         {{3003}, false, std::nullopt},
         none,
         Verdict::kAssign,
         3003,
         true,
         false},
    };
    for (const Case& c : cases) {
        const Model::Plan plan = Model::PlanAssignment(c.target, c.taken);
        EXPECT_EQ(plan.verdict, c.verdict) << c.what;
        if (c.verdict != Verdict::kAssign) {
            continue;
        }
        EXPECT_EQ(plan.transponder, c.transponder) << c.what;
        EXPECT_EQ(plan.addToRun, c.addToRun) << c.what;
        EXPECT_EQ(plan.giveTransponder, c.giveTransponder) << c.what;
        // The competitor gets the bare number, the passing the number with the driver bits. For
        // driver 2 with 10000 taken, the passing carries 10001 | (2u << 29) and the competitor
        // 10001.
        if (c.giveTransponder) {
            EXPECT_EQ(plan.competitorTransponder, c.transponder & Model::kMaxNumber) << c.what;
        }
    }
}

// Shows which numbers count as taken and where the search for a free one ends.
TEST_F(AssignPassingModelTest, FreeNumbersAreFoundAmongTheCompetitorsTranspondersOrNotAtAll) {
    CBaseCompetitor anna;
    // A kind in the top bits does not make the number free.
    anna.SetTransponders({10000u | (3u << 29), 10002});
    CBaseCompetitor ben;
    ben.SetTransponders({10001});
    // A null competitor in the list is skipped, and every transponder of a competitor counts, not
    // just the first: Anna's second one takes 10002.
    const std::unordered_set<uint32_t> taken = Model::TakenNumbers({&anna, nullptr, &ben});
    EXPECT_EQ(taken, (std::unordered_set<uint32_t>{10000, 10001, 10002}));
    EXPECT_EQ(Model::FreeManualNumber(taken), 10003u);
    // The second argument is the last number that may be given, itself included. With 10000 to
    // 10002 taken, a limit of 10003 still finds one and a limit of 10002 finds none. The low limit
    // spares the test from filling the whole range.
    EXPECT_EQ(Model::FreeManualNumber(taken, 10003), 10003u);
    EXPECT_EQ(Model::FreeManualNumber(taken, 10002), std::nullopt);
    // With every number held the operator is told and nothing is assigned.
    const Model::Plan plan = Model::PlanAssignment({{}, true, std::nullopt}, taken, 10002);
    EXPECT_EQ(plan.verdict, Verdict::kNoFreeNumber);
    EXPECT_FALSE(plan.giveTransponder);
    // A competitor with a transponder needs no free number.
    EXPECT_EQ(Model::PlanAssignment({{555}, true, std::nullopt}, taken, 10002).verdict,
              Verdict::kAssign);
}

// A time is written only if the operator changed it and the passing's kind lets the picker be
// edited; otherwise the result is empty and the passing keeps its time.
TEST_F(AssignPassingModelTest, ThePickerWritesOnlyAChangedTimeOfAnEditablePassing) {
    struct Case {
        const char* what;
        uint32_t kind;
        int64_t time;
        bool changed;
        std::optional<int64_t> written;
    };
    // Half a second after ten, so a result cannot be confused with the unchanged time.
    const int64_t edited = kTen + 500'000;
    const std::vector<Case> cases = {
        {"untouched", CRMLapViewRow::kKindManual, kTen, false, std::nullopt},
        {"changed time of day", CRMLapViewRow::kKindManual, kTen, true, edited},
        {"changed, a universal time keeps its day", CRMLapViewRow::kKindManual, kDayStart + kTen,
         true, kDayStart + edited},
        {"camera input", CRMLapViewRow::kKindCameraPhotocell, kTen, true, edited},
        {"a photocell's disabled picker", CRMLapViewRow::kKindPhotocell, kTen, true, std::nullopt},
    };
    // Each case gets the id 10 plus its index, so the second loop can find its row in the view
    // again.
    std::vector<RMLapRow> rows;
    for (uint32_t index = 0; index < cases.size(); ++index) {
        rows.push_back(Passing(10 + index, -1, cases[index].kind, cases[index].time));
    }
    m_echo.DeliverRows(RM_LapRows, rows);
    for (uint32_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        const CRMLapViewRow* row = m_view->FindRow(10 + index);
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(Model::NewTimeOfDay(*row, c.changed, edited), c.written) << c.what;
    }
    // The picker shows the time within the day: 20,805 days and ten hours become ten hours, and a
    // time below one day is unchanged.
    EXPECT_EQ(Model::PickerTime(kDayStart + kTen), kTen);
    EXPECT_EQ(Model::PickerTime(kTen), kTen);
}

TEST_F(AssignPassingModelTest, TheTreeShowsCompetitorsUnderTheirRootWithTheirNamedDrivers) {
    // An empty hasManuals means the results have no row for the competitor, which differs from a
    // row that marks none. An item belongs under the manual root if it was just given a manual
    // number, or if it is in the run and the results mark one.
    struct Case {
        bool inRun;
        std::optional<bool> hasManuals;
        bool manual;
        bool underManual;
        const char* why;
    };
    const std::vector<Case> cases = {
        {true, true, false, true, "the results mark manual passings"},
        {true, false, false, false, "the results mark none"},
        {true, false, true, true, "just given one"},
        {true, std::nullopt, false, false, "no results row"},
        {true, std::nullopt, true, true, "no results row, just given one"},
        {false, true, false, false, "of the group: the results do not count"},
        {false, std::nullopt, true, true, "of the group, just given one"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Model::UnderManualRoot(c.inRun, c.hasManuals, c.manual), c.underManual) << c.why;
    }

    CBaseCompetitor team;
    team.SetNumber("21");
    team.SetFirstName("Team");
    team.SetLastName("Blue");
    team.BuildFullName();
    // The empty name in the middle tests the numbering: Cy keeps index 2 and shows as "3 - Cy",
    // one above the index.
    team.SetDriverNames({"Ann", "", "Cy"});
    EXPECT_EQ(Model::ItemText(team), "21 - Team Blue");
    EXPECT_EQ(Model::DriverItems(team),
              (std::vector<std::pair<uint32_t, std::string>>{{0, "1 - Ann"}, {2, "3 - Cy"}}))
        << "empty names have no item; the index stays the driver's";
    // "21 - Team " takes 10 bytes; the two of the last letter would be bytes 255 and 256.
    team.SetLastName(std::string(244, 'x') + "\xC3\xB6");
    team.BuildFullName();
    const std::string text = Model::ItemText(team);
    EXPECT_EQ(text.size(), 254u) << "cut before the letter, not through it";
    // 0xC3 is the first byte of the two-byte letter and would be left alone at the end by a cut at
    // 255 bytes. The cast matters where char is signed, since the byte would then be negative and
    // could never equal 0xC3.
    EXPECT_NE(static_cast<unsigned char>(text.back()), 0xC3u);
}

}  // namespace
