// The penalties list's rules over a scripted result manager: only corrected competitors are
// listed with their cells, the add menu lists every competitor ordered by the digits of its
// number, deleting zeroes the corrections of the chosen competitors only, and a total-time
// penalty reaches exactly the competitors chosen, in one commit, over "no correction" too.
#include "console/events/PenaltiesListModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = ResultManagerEcho::kRun;
constexpr int64_t kSecond = 1'000'000;
// The largest int64_t marks a time correction as absent. It is not an amount: adding a penalty to
// it must start from zero, and no sum may ever come out equal to it.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// The cell text for a correction that is not set; it depends on the English language selected by
// m_english.
const std::string kNone = "No Correction";

class PenaltiesListModelTest : public ::testing::Test {
protected:
    // Done here and not in a constructor because ASSERT_EQ returns from the function, which a
    // constructor does not allow.
    void SetUp() override {
        m_echo.Load();
        // Competitor 4 has an empty number, to cover sorting without any digits, and A3 has a
        // letter in front of its digit.
        m_echo.SetCompetitors(kRun, {{1, "12", "Anna", "Berg", 1001},
                                     {2, "7", "Bert", "Cole", 1002},
                                     {3, "A3", "Cleo", "Dunn", 1003},
                                     {4, "", "Dora", "Eck", 1004}});
        CRun* run = Comm().FindRun(kRun);
        m_watcher.Detach(run);
        m_echo.Answer();
        m_watcher.Attach(run);
        m_echo.Answer();
        // Stops the test early if the competitors did not arrive, since the lookups below take
        // them for granted.
        ASSERT_EQ(Comm().GetCompetitorCount(kRun), 4u);
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // Looks the competitor up afresh on each call. The result is not checked for null, so pass
    // only the ids set up above.
    const CBaseCompetitor& Competitor(uint32_t id) { return *Comm().FindCompetitor(kRun, id); }
    // The competitor modification messages sent; one commit sends its records in one.
    size_t Modifications() const { return m_echo.JournalOf(DM_ModifyCompetitor).size(); }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_watcher;
};

TEST_F(PenaltiesListModelTest, ListsCorrectedCompetitorsOnlyAndTheMenuAllOfThem) {
    EXPECT_TRUE(PenaltiesListModel::Rows(Comm(), kRun).empty());
    std::vector<std::string> menu;
    for (const PenaltiesListModel::MenuItem& item : PenaltiesListModel::AddMenu(Comm(), kRun)) {
        menu.push_back(item.text);
    }
    ASSERT_EQ(menu.size(), 4u) << "the menu lists competitors without corrections too";
    // Entry 0 is not compared: with 3, 7 and 12 in places 1 to 3, it can only be competitor 4,
    // whose empty number sorts first.
    EXPECT_EQ(menu[1].substr(0, 5), "A3   ");
    EXPECT_EQ(menu[2].substr(0, 4), "7   ");
    EXPECT_EQ(menu[3].substr(0, 5), "12   ");

    CModifyCompetitor* points = Comm().ModifyCompetitor(kRun, 3);
    points->SetCorrectionPoints(2.5);
    points->SetComment("Jump start");
    Comm().ModifyCompetitor(kRun, 1)->SetCorrectionTotalTime(-5 * kSecond);
    Comm().CommitChanges(0, 0);
    m_echo.Answer();

    const std::vector<PenaltiesListModel::Row> rows = PenaltiesListModel::Rows(Comm(), kRun);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1u);
    EXPECT_EQ(rows[0].cells[0], "12");
    EXPECT_EQ(rows[0].cells[2], kNone);
    // Sign, hours, minutes, seconds and milliseconds: -5,000,000 microseconds become -0:00:05.000.
    EXPECT_EQ(rows[0].cells[4], "-0:00:05.000");
    EXPECT_EQ(rows[1].id, 3u);
    // The whole row is compared, so a correction nobody set must read as none. As the tests show,
    // cell 0 is the number, 1 the name, 3 the laps, 4 the total time, 5 the position, 6 the points
    // and 7 the comment.
    const std::array<std::string, 8> expected = {
        "A3",        Competitor(3).GetDriverDisplayName(0xFF), kNone, kNone, kNone, kNone, "+2.5",
        "Jump start"};
    EXPECT_EQ(rows[1].cells, expected);
}

TEST_F(PenaltiesListModelTest, DeletingZeroesTheChosenCompetitorsCorrectionsInOneCommit) {
    // Laps are set to the competitor's own id, so the 2 found on competitor 2 at the end can only
    // be its own value.
    for (const uint32_t id : {1u, 2u, 3u}) {
        CModifyCompetitor* m = Comm().ModifyCompetitor(kRun, id);
        m->SetCorrectionLaps(static_cast<int16_t>(id));
        m->SetCorrectionBestLapTime(kSecond);
        m->SetCorrectionPosition(2);
        m->SetComment("kept");
    }
    Comm().CommitChanges(0, 0);
    m_echo.Answer();
    const size_t before = Modifications();

    // Competitor 9 does not exist: skipped, the others still committed.
    EXPECT_EQ(PenaltiesListModel::DeleteCorrections(Comm(), kRun, {1, 9, 3}), 2u);
    m_echo.Answer();
    EXPECT_EQ(Modifications() - before, 1u) << "one commit carries both records";
    for (const uint32_t id : {1u, 3u}) {
        EXPECT_FALSE(PenaltyRules::HasCorrections(Competitor(id))) << id;
        // A comment survives the deletion and does not count as a correction by itself, so
        // competitors 1 and 3 leave the list although their comments remain.
        EXPECT_EQ(Competitor(id).GetComment(), "kept");
    }
    EXPECT_EQ(Competitor(2).GetCorrectionLaps(), 2) << "a competitor not chosen keeps its own";
    ASSERT_EQ(PenaltiesListModel::Rows(Comm(), kRun).size(), 1u);
    EXPECT_EQ(PenaltiesListModel::Rows(Comm(), kRun)[0].id, 2u);
}

TEST_F(PenaltiesListModelTest, ATotalTimePenaltyReachesTheChosenCompetitorsOnly) {
    // Four starting points: competitor 1 has ten seconds, 2 was never touched, 3 carries the
    // explicit marker for no correction, and 4 has a real correction one second below that marker.
    CModifyCompetitor* ten = Comm().ModifyCompetitor(kRun, 1);
    ten->SetCorrectionTotalTime(10 * kSecond);
    Comm().ModifyCompetitor(kRun, 3)->SetCorrectionTotalTime(kNoTime);
    Comm().ModifyCompetitor(kRun, 4)->SetCorrectionTotalTime(kNoTime - kSecond);
    Comm().CommitChanges(0, 0);
    m_echo.Answer();

    struct Step {
        std::vector<uint32_t> ids;
        int64_t penalty;
        std::vector<int64_t> after;  // competitors 1 to 4
    };
    // Steps build on each other. Competitor 1 goes 10 + 5 = 15, then 15 - 3 = 12 seconds.
    // Competitor 3 goes from the marker to 5, then 2. In the last step the plain sum for 4 would
    // pass the int64_t maximum, and stopping at the maximum itself would read as no correction.
    const Step steps[] = {
        {{1, 2, 3}, 5 * kSecond, {15 * kSecond, 5 * kSecond, 5 * kSecond, kNoTime - kSecond}},
        {{2}, 5 * kSecond, {15 * kSecond, 10 * kSecond, 5 * kSecond, kNoTime - kSecond}},
        {{1, 3}, -3 * kSecond, {12 * kSecond, 10 * kSecond, 2 * kSecond, kNoTime - kSecond}},
        {{4, 2}, 0, {12 * kSecond, 10 * kSecond, 2 * kSecond, kNoTime - kSecond}},
        // Near the limit the sum saturates one step below "no correction".
        {{4}, 5 * kSecond, {12 * kSecond, 10 * kSecond, 2 * kSecond, kNoTime - 1}},
    };
    for (const Step& s : steps) {
        const size_t before = Modifications();
        EXPECT_EQ(PenaltiesListModel::AddTotalTimePenalty(Comm(), kRun, s.ids, s.penalty),
                  s.ids.size());
        m_echo.Answer();
        EXPECT_EQ(Modifications() - before, 1u) << "one commit, also for a penalty of 0";
        // Checks all four after each step, including those not chosen, which must keep the value
        // of the step before; after[id - 1] maps ids 1 to 4 to the array.
        for (uint32_t id = 1; id <= 4; ++id) {
            EXPECT_EQ(Competitor(id).GetCorrectionTotalTime(), s.after[id - 1])
                << "competitor " << id << " after " << s.penalty;
        }
    }
    // An unknown competitor is skipped and not counted, so nobody was penalised.
    EXPECT_EQ(PenaltiesListModel::AddTotalTimePenalty(Comm(), kRun, {9}, kSecond), 0u);
}

TEST(PenaltiesListModel, RefillsOnAdditionsModificationsAndRemovalsOnly) {
    // Indexed by the kind of change: 1, 2 and 3 refill the list, while the values on either side,
    // 0 and 4, do not.
    const bool expected[] = {false, true, true, true, false};
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_EQ(PenaltiesListModel::Refills(kind), expected[kind]) << kind;
    }
}

}  // namespace
