// The correction dialog's rules over a scripted result manager: the queue without duplicates,
// what is shown for a competitor from its results row, the differences stored for it alone, the
// position correction of a stopped run only, and a queued competitor without a results row that
// is shown cleared and never receives the previous competitor's values.
#include "console/events/PenaltyModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ResultViewFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each test queues competitor ids in the model, loads a results row for the first, edits a copy of
// the shown values as the operator would, and saves. Changes go out through the client connection
// and the scripted manager's Answer is run before any stored correction is read back, so that call
// belongs between a save and its checks. Competitor 1 starts with corrections and the others with
// none, which makes a value that reaches the wrong competitor visible. A separate test reads rows
// straight from results views, without the queue.
constexpr uint32_t kRun = ResultManagerEcho::kRun;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTenMinutes = 600 * kSecond;
// The largest value marks "no time", so a row carrying it has nothing to correct.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
using Saved = PenaltyModel::Saved;

class PenaltyModelTest : public ::testing::Test {
protected:
    // Seeds the run, then gives competitor 1 alone a correction of each kind the tests compare. A
    // fatal failure here makes gtest skip the test body, so the competitor count is asserted
    // before any competitor is used.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "12", "Anna", "Berg", 1001},
                                     {2, "7", "Bert", "Cole", 1002},
                                     {3, "5", "Cleo", "Dunn", 1003}});
        CRun* run = Comm().FindRun(kRun);
        m_watcher.Detach(run);
        m_echo.Answer();
        m_watcher.Attach(run);
        m_echo.Answer();
        ASSERT_EQ(Comm().GetCompetitorCount(kRun), 3u);
        CModifyCompetitor* first = Comm().ModifyCompetitor(kRun, 1);
        first->SetCorrectionTotalTime(5 * kSecond);
        first->SetCorrectionLaps(-1);
        first->SetCorrectionPoints(2.5);
        // These are the points before the correction. A results row carries no points, so the
        // shown 12.5 comes from here: 10 + 2.5.
        first->SetPoints(10);
        first->SetComment("Jump start");
        Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_model.SetRunId(kRun);
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // Dereferences the lookup directly, so the id must be one of the three competitors loaded in
    // SetUp.
    const CBaseCompetitor& Competitor(uint32_t id) { return *Comm().FindCompetitor(kRun, id); }
    void SetRunFlags(uint32_t flags) {
        Comm().ModifyRun(kRun)->SetFlags(flags);
        Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // Builds what the dialog would hand back if the operator touched nothing: the corrected
    // values, with laps, points and position as text. It reads the model's current state, so call
    // it after Load; a test then overwrites just the fields it is about. The initialisers follow
    // the member order of Typed.
    PenaltyModel::Typed Unchanged() const {
        const PenaltyModel::Shown& s = m_model.Current();
        return {s.totalTime.corrected,
                s.bestLap.corrected,
                std::to_string(s.laps.corrected),
                PenaltyRules::FormatPoints(s.points.corrected),
                s.positionChecked,
                std::to_string(s.position),
                s.comment};
    }

    // Must stay the first member: the model is constructed from its connection, and members are
    // destroyed in reverse order, so the model and the watcher go before the connection they use.
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_watcher;
    PenaltyModel m_model{m_echo.Comm()};
};

// The row already includes the stored correction, so the value before it is row minus correction:
// 600 s - 5 s = 595 s, and 20 - (-1) = 21 laps. Saving measures the typed value against that: 610
// s - 595 s stores 15 s, not the 10 s the operator added to the corrected time.
TEST_F(PenaltyModelTest, ShowsTheResultBeforeTheCorrectionAndStoresTheNewDifference) {
    m_model.AddCompetitorId(1);
    const PenaltyModel::ResultRow row{kTenMinutes, 20, 60 * kSecond, 3};
    const PenaltyModel::Shown& shown = m_model.Load(&row);
    ASSERT_TRUE(shown.loaded);
    EXPECT_EQ(shown.number, "12");
    EXPECT_EQ(shown.totalTime.current, kTenMinutes - 5 * kSecond);
    EXPECT_EQ(shown.totalTime.corrected, kTenMinutes);
    EXPECT_EQ(shown.laps.current, 21);
    EXPECT_EQ(shown.laps.corrected, 20);
    EXPECT_DOUBLE_EQ(shown.points.current, 10);
    EXPECT_DOUBLE_EQ(shown.points.corrected, 12.5);
    EXPECT_EQ(shown.comment, "Jump start");
    EXPECT_FALSE(shown.positionEnabled) << "the run never ran";

    PenaltyModel::Typed typed = Unchanged();
    typed.totalTime = kTenMinutes + 10 * kSecond;  // 10:10.000
    typed.laps = "21";
    typed.positionChecked = true;  // disabled: no position correction
    EXPECT_EQ(m_model.Save(typed), Saved::kSaved);
    m_echo.Answer();
    EXPECT_EQ(Competitor(1).GetCorrectionTotalTime(), 15 * kSecond);
    EXPECT_EQ(Competitor(1).GetCorrectionLaps(), 0) << "21 laps is the uncorrected count";
    EXPECT_EQ(Competitor(1).GetCorrectionBestLapTime(), 0);
    EXPECT_DOUBLE_EQ(Competitor(1).GetCorrectionPoints(), 2.5);
    EXPECT_EQ(Competitor(1).GetCorrectionPosition(), 0);
    EXPECT_EQ(Competitor(2).GetCorrectionTotalTime(), 0) << "no other competitor touched";
}

// A disabled field does not make the save fail; its typed value is ignored. The 99 s typed here
// leave the stored 5 s in place, and a position of -1 is shown as 0.
TEST_F(PenaltyModelTest, AResultOfNoTimeCannotBeCorrectedAndKeepsItsCorrection) {
    m_model.AddCompetitorId(1);
    const PenaltyModel::ResultRow row{kNoTime, 0xFFFF, kNoTime, -1};
    const PenaltyModel::Shown& shown = m_model.Load(&row);
    EXPECT_FALSE(shown.totalTime.enabled);
    EXPECT_FALSE(shown.bestLap.enabled);
    EXPECT_EQ(shown.position, 0);
    PenaltyModel::Typed typed = Unchanged();
    typed.totalTime = 99 * kSecond;
    EXPECT_EQ(m_model.Save(typed), Saved::kSaved);
    m_echo.Answer();
    EXPECT_EQ(Competitor(1).GetCorrectionTotalTime(), 5 * kSecond);
}

TEST_F(PenaltyModelTest, ThePositionIsCorrectedOnlyInAStoppedRun) {
    struct Case {
        uint32_t flags;
        // Also tells whether the position field should be enabled: 0 means the typed position is
        // not taken.
        int16_t stored;
    };
    // A run that is started again while its stopped bit is set does not count as stopped. Both
    // cases use competitor 2 in one fixture, and the one expecting 0 goes first, while no position
    // has been stored yet.
    const Case cases[] = {{CRun::kFlagStarted | CRun::kFlagStopped, 0}, {CRun::kFlagStopped, 4}};
    for (const Case& c : cases) {
        SetRunFlags(c.flags);
        m_model.AddCompetitorId(2);
        const PenaltyModel::ResultRow row{kTenMinutes, 20, 60 * kSecond, 3};
        EXPECT_EQ(m_model.Load(&row).positionEnabled, c.stored != 0);
        PenaltyModel::Typed typed = Unchanged();
        typed.positionChecked = true;
        // The position is stored as typed, not as a difference: the row says 3, and 4 is stored
        // rather than 1.
        typed.position = "4";
        EXPECT_EQ(m_model.Save(typed), Saved::kSaved);
        m_echo.Answer();
        EXPECT_EQ(Competitor(2).GetCorrectionPosition(), c.stored) << c.flags;
        // Empties the queue so that the next case starts with competitor 2 newly queued.
        m_model.Clear();
    }
}

TEST_F(PenaltyModelTest, AQueuedCompetitorWithoutARowIsNeverGivenThePreviousValues) {
    m_model.AddCompetitorId(1);
    m_model.AddCompetitorId(2);
    // A repeated id is dropped and keeps its first place, so the queue stays 1, 2.
    m_model.AddCompetitorId(1);
    ASSERT_EQ(m_model.Queue(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(m_model.NextShown());
    const PenaltyModel::ResultRow row{kTenMinutes, 20, 60 * kSecond, 3};
    m_model.Load(&row);
    // Taken before Next, while competitor 1 is current. Saving these values later, with competitor
    // 2 current, shows that the model itself refuses them.
    const PenaltyModel::Typed first = Unchanged();
    m_model.Next();
    EXPECT_FALSE(m_model.NextShown());
    const PenaltyModel::Shown& shown = m_model.Load(nullptr);
    EXPECT_FALSE(shown.loaded);
    EXPECT_EQ(shown.competitorId, 2u);
    EXPECT_EQ(shown.comment, "") << "cleared, not the previous competitor's";
    EXPECT_EQ(m_model.Save(first), Saved::kNoRow);
    m_echo.Answer();
    EXPECT_EQ(Competitor(2).GetCorrectionTotalTime(), 0);
    EXPECT_EQ(Competitor(2).GetComment(), "");

    m_model.Clear();
    EXPECT_EQ(m_model.Save(first), Saved::kEmptyQueue);
    // Id 9 is not in the run. It is given a row all the same, so the refusal comes from the absent
    // competitor and not from an absent row.
    m_model.AddCompetitorId(9);
    m_model.Load(&row);
    EXPECT_EQ(m_model.Save(first), Saved::kGone);
}

// The results view's cells as the dialog reads them: by column key wherever the view puts them,
// the row found by competitor id, and a column the view lacks left at its "none".
TEST(PenaltyModelRowTest, ReadsTheCompetitorsCellsByColumnKey) {
    // A view keeps rows only while someone watches it.
    struct Watching : CVxViewObserver {
        void OnViewRowsChanged(int32_t /*kind*/, CVxView* /*view*/) override {}
    } watching;
    CVxView full("lgView_Results", 1, true, CParameters(), 0);
    // Attach before applying columns and rows; unwatched, the view would keep no rows and no
    // competitor would be found.
    watching.AttachView(&full);
    ApplyColumns(full, resultviews::CorrectionResultColumns());
    // Each entry starts with the competitor id and then the position, so id 7 is in position 2.
    ApplyFull(full, resultviews::CorrectionResultRows(
                        {{7, 2, "12", "Anna", 20, kTenMinutes, 60 * kSecond},
                         {9, 1, "5", "Cleo", 21, 590 * kSecond, kNoTime}}));
    CVxView lapTimes("lgView_Results", 2, true, CParameters(), 0);
    watching.AttachView(&lapTimes);
    ApplyColumns(lapTimes, resultviews::LapTimeResultColumns());
    ApplyFull(lapTimes, resultviews::LapTimeResultRows({{7, 3, "12", "Anna", 19, 61 * kSecond}}));
    struct Case {
        const CVxView* view;
        uint32_t competitor;
        bool found;
        int64_t totalTime;
        int laps;
        int64_t bestLap;
        int position;
    };
    const std::vector<Case> cases = {
        {&full, 7, true, kTenMinutes, 20, 60 * kSecond, 2},
        {&full, 9, true, 590 * kSecond, 21, kNoTime, 1},
        {&full, 8, false, kNoTime, PenaltyRules::kNoLaps, kNoTime, -1},
        // No total-time column: the total time stays "no time".
        {&lapTimes, 7, true, kNoTime, 19, 61 * kSecond, 3},
    };
    for (const Case& c : cases) {
        // A fresh row for each case, so a cell that is not read shows its default. For id 8 all
        // four values stay at their "none".
        PenaltyModel::ResultRow row;
        // The columns are looked up in the same view the row is read from, because the two views
        // have different column sets.
        EXPECT_EQ(
            PenaltyModel::ReadRow(*c.view, PenaltyModel::FindColumns(*c.view), c.competitor, row),
            c.found)
            << c.competitor;
        EXPECT_EQ(row.totalTime, c.totalTime) << c.competitor;
        EXPECT_EQ(row.laps, c.laps) << c.competitor;
        EXPECT_EQ(row.bestLap, c.bestLap) << c.competitor;
        EXPECT_EQ(row.position, c.position) << c.competitor;
    }
}

}  // namespace
