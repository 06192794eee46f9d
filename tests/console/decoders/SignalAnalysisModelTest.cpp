/*
 * Checks the matrix of signal quality that SignalAnalysisModel builds, with a row for a
 * transponder and a column for a timeline. AddPassing collects, EndBatch arranges a refresh, and
 * Poll rebuilds the rows once the clock has reached it; Feed runs these steps in that order.
 * Changes of thresholds, mode or row filter act on the rows at once, while a new start time
 * empties the matrix until the passings are fed again.
 */
#include "console/decoders/SignalAnalysisModel.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit = 513;
// Microseconds since midnight. The product, 43'200'000'000, does not fit 32 bits, so the first
// factor is widened.
constexpr int64_t kNoon = int64_t{12} * 3600 * 1'000'000;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// The static counter gives every call a new id, also across tests, so no test may count on a
// certain id. The default bits of 0 make it a decoder passing, the kind the matrix accepts.
CBasePassing Signal(uint32_t transponder, uint32_t timeline, int64_t time, uint16_t strength,
                    uint16_t hits = 30, uint8_t noise = 0, uint8_t bits = 0) {
    static uint32_t id = 0;
    CBasePassing passing(++id);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetTimeOfDay(time);
    passing.SetStrength(strength);
    passing.SetHits(hits);
    passing.SetNoise(noise);
    passing.SetBits(bits);
    return passing;
}

// A model with every row shown and the finish and split as columns; rebuilds are driven on a
// manual clock.
class SignalAnalysisModelTest : public ::testing::Test {
protected:
    SignalAnalysisModelTest() : m_model(AllRows()) {
        m_finish.SetId(kFinish);
        m_finish.SetShortName("SF");
        m_finish.SetOrder(2);
        m_split.SetId(kSplit);
        m_split.SetShortName("S1");
        m_split.SetOrder(1);
        // Order puts the split before the finish: behind number, name and transponder, column 3 is
        // the split and column 4 the finish.
        m_model.SetTimelines({&m_finish, &m_split});
        m_competitor.SetNumber("42");
        m_competitor.SetFirstName("Ada");
        m_competitor.SetLastName("Lovelace");
        // Comes after both names are set, since it joins them into the name that the matrix shows.
        m_competitor.BuildFullName();
        m_model.SetCompetitors([this](uint32_t transponder) -> const CBaseCompetitor* {
            return transponder == 1001 ? &m_competitor : nullptr;
        });
    }

    // With showAll the rows without a weak cell stay in the list, so tests can count strong
    // signals too.
    static SignalAnalysisModel::Settings AllRows() {
        SignalAnalysisModel::Settings settings;
        settings.showAll = true;
        settings.showValues = true;
        return settings;
    }

    // The clock moves by exactly the refresh time between EndBatch and Poll. Without that step
    // Poll would find nothing due and the rows would stay as they were.
    void Feed(const std::vector<CBasePassing>& passings) {
        for (const CBasePassing& passing : passings) {
            m_model.AddPassing(passing);
        }
        m_model.EndBatch();
        m_clock.Advance(SignalAnalysisModel::kRefreshUs);
        m_model.Poll();
    }

    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < m_model.RowCount(); ++row) {
            texts.push_back(m_model.CellText(row, column));
        }
        return texts;
    }

    EnglishLanguage m_english;
    // The model is given no clock; this one is declared before it and so exists when the model is
    // built.
    CManualClock m_clock{1'000'000};
    CBaseTimeline m_finish;
    CBaseTimeline m_split;
    CBaseCompetitor m_competitor;
    SignalAnalysisModel m_model;
};

TEST_F(SignalAnalysisModelTest, ColumnsTimelinesByFlagThenOrderAndNamesTheCompetitor) {
    // Flags weigh more than order: the finish with order 2 now comes after the pit timeline, which
    // has order 9 but no flags. The finish moves to column 5.
    m_finish.SetFlags(4);
    CBaseTimeline pit;
    pit.SetId(769);
    pit.SetOrder(9);
    m_model.SetTimelines({&m_finish, &pit, &m_split});
    EXPECT_EQ(m_model.GetTimelineColumns(), (std::vector<uint32_t>{kSplit, 769, kFinish}));

    // The rows come out by transponder, not by arrival: 1001, 2002, then 0xFFFFFFFF, which was fed
    // second.
    Feed({Signal(1001, kFinish, kNoon, 120), Signal(0xFFFFFFFF, kFinish, kNoon, 60),
          Signal(2002, kSplit, kNoon, 90)});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"42", "-", "-"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Ada Lovelace", "-", "-"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"", "90", ""}));
    EXPECT_EQ(Column(5), (std::vector<std::string>{"120", "", "60"}));
}

TEST_F(SignalAnalysisModelTest, OnlyDecoderPassingsEnterTheMatrix) {
    // The first three carry bits other than 0 and are dropped, however strong their signal.
    Feed({Signal(1001, kFinish, kNoon, 120, 30, 0, 0x0C),
          Signal(1002, kFinish, kNoon, 120, 30, 0, 0x04),
          Signal(1003, kFinish, kNoon, 120, 30, 0, 0x10), Signal(1004, kFinish, kNoon, 120)});
    ASSERT_EQ(m_model.RowCount(), 1);
    EXPECT_EQ(m_model.CellText(0, 2), "1004");
}

TEST_F(SignalAnalysisModelTest, SlidersMoveTheThresholdsOfTheModeAndTheRowsFollow) {
    m_model.SetBadSignalsOnly(true);
    Feed({Signal(1001, kFinish, kNoon, 100, 35), Signal(1002, kFinish, kNoon, 160, 45)});
    // Strength 100 is below the maximum 150: only 1001 is weak.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1001"}));
    EXPECT_EQ(m_model.CellColors(0, 4).background, kYellow);
    EXPECT_EQ(m_model.MinimumLabel(), "Minimum Strength (50):");
    EXPECT_EQ(m_model.MaximumLabel(), "Maximum Strength (150):");

    // Weak means below the maximum, so strength 100 against 100 no longer counts. The rows follow
    // without a Poll.
    m_model.SetThresholds(20, 100);
    EXPECT_EQ(m_model.RowCount(), 0);
    // Both 100 and 160 are below 165, so both rows return, and below the minimum of 170 the cell
    // turns red.
    m_model.SetThresholds(170, 165);  // kept as given, out of order
    EXPECT_EQ(m_model.GetMinimum(), 170);
    EXPECT_EQ(m_model.GetMaximum(), 165);
    EXPECT_EQ(m_model.RowCount(), 2);
    EXPECT_EQ(m_model.CellColors(0, 4).background, kRed);

    // Each mode has thresholds of its own; hits start from 20 and 40.
    m_model.SetMode(SignalMode::kHits);
    EXPECT_EQ(m_model.MinimumLabel(), "Minimum Hits (20):");
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1001"}));  // 35 hits below 40
    // 35 hits are not below 30, so the last row goes.
    m_model.SetThresholds(10, 30);
    EXPECT_EQ(m_model.RowCount(), 0);
    EXPECT_EQ(m_model.MaximumLabel(), "Maximum Hits (30):");

    m_model.SetMode(SignalMode::kStrengthNoise);
    m_model.SetThresholds(1, 2);  // fixed points: nothing changes
    m_model.SetMode(SignalMode::kStrength);
    EXPECT_EQ(m_model.GetMinimum(), 170);
    // The settings carry the hit thresholds although another mode is active, and the restriction
    // to bad signals as showAll off.
    const SignalAnalysisModel::Settings settings = m_model.GetSettings();
    EXPECT_EQ(settings.scale.hitsLow, 10);
    EXPECT_EQ(settings.scale.hitsHigh, 30);
    EXPECT_FALSE(settings.showAll);
}

TEST_F(SignalAnalysisModelTest, BadSignalsOnlyKeepsRowsWithAWeakCell) {
    // One weak cell is enough to keep a row: 1002 has 200 at the finish but 149 at the split. 1001
    // has exactly 150, which is not weak.
    Feed({Signal(1001, kFinish, kNoon, 150), Signal(1001, kSplit, kNoon, 200),
          Signal(1002, kFinish, kNoon, 200), Signal(1002, kSplit, kNoon, 149),
          Signal(1003, kFinish, kNoon, 10, 30, 0), Signal(1004, kFinish, kNoon, 80, 30, 40)});
    EXPECT_EQ(m_model.RowCount(), 4);
    m_model.SetBadSignalsOnly(true);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1002", "1003", "1004"}));
    // Noise is subtracted from strength, so 1004 counts as 80 - 40 = 40 and stays, while 1002
    // leaves with 149.
    m_model.SetMode(SignalMode::kStrengthNoise);  // 150, 200, 149, 10, 40 against 60
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1003", "1004"}));
    m_model.SetBadSignalsOnly(false);
    EXPECT_EQ(m_model.RowCount(), 4);
}

TEST_F(SignalAnalysisModelTest, AStartTimeKeepsTheFirstPassingAtOrAfterIt) {
    const std::vector<CBasePassing> run = {Signal(1001, kFinish, kNoon, 90),
                                           Signal(1001, kFinish, kNoon + 10'000'000, 100),
                                           Signal(1001, kFinish, kNoon + 20'000'000, 110),
                                           Signal(1002, kFinish, kNoon + 5'000'000, 70)};
    // Without a start time a later passing replaces the earlier one of the same transponder and
    // timeline.
    Feed(run);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"110", "70"}));  // the latest without

    // The matrix is emptied at once, so the run has to be fed again.
    ASSERT_TRUE(m_model.SetStartTime(kNoon + 10'000'000, false));
    EXPECT_EQ(m_model.RowCount(), 0);
    Feed(run);
    // The passing exactly at the start time counts, and 110 after it does not replace it. 1002
    // passed five seconds too early and gets no row.
    EXPECT_EQ(Column(4), (std::vector<std::string>{"100"}));

    // A start time after every passing leaves the matrix empty.
    ASSERT_TRUE(m_model.SetStartTime(kNoon + 60'000'000, false));
    Feed(run);
    EXPECT_EQ(m_model.RowCount(), 0);

    m_model.Reset();
    EXPECT_EQ(m_model.GetStartTime(), 0);
    Feed(run);
    EXPECT_EQ(m_model.RowCount(), 2);
}

TEST_F(SignalAnalysisModelTest, TheStartTimeStaysWhileTheRunIsRunning) {
    Feed({Signal(1001, kFinish, kNoon, 90)});
    // The second argument says that the run is running; the call is then refused and rows and
    // start time stay.
    EXPECT_FALSE(m_model.SetStartTime(kNoon + 1, true));
    EXPECT_EQ(m_model.GetStartTime(), 0);
    EXPECT_EQ(m_model.RowCount(), 1);
}

TEST_F(SignalAnalysisModelTest, ABurstLeadsToOneRebuildHalfASecondAfterItsFirstPassing) {
    // Counted from here, since setting up the fixture may have rebuilt already.
    const int before = m_model.GetRebuildCount();
    m_model.AddPassing(Signal(1001, kFinish, kNoon, 90));
    // True reports that this batch started the wait for a refresh.
    EXPECT_TRUE(m_model.EndBatch());
    m_clock.Advance(300'000);
    m_model.AddPassing(Signal(1002, kFinish, kNoon, 90));
    EXPECT_FALSE(m_model.EndBatch());  // the burst's refresh is already due
    // Poll returns the microseconds left: 500'000 from the first passing less the 300'000 gone by.
    // The second passing did not restart the wait.
    EXPECT_EQ(m_model.Poll(), 200'000);
    EXPECT_EQ(m_model.RowCount(), 0);
    m_clock.Advance(199'999);
    EXPECT_EQ(m_model.Poll(), 1);
    m_clock.Advance(1);
    EXPECT_EQ(m_model.Poll(), 0);
    EXPECT_EQ(m_model.GetRebuildCount(), before + 1);
    EXPECT_EQ(m_model.RowCount(), 2);
    // Zero is also the answer when nothing is waiting; the unchanged count shows that no second
    // rebuild took place.
    EXPECT_EQ(m_model.Poll(), 0);
    EXPECT_EQ(m_model.GetRebuildCount(), before + 1);

    m_model.AddPassing(Signal(1003, kFinish, kNoon, 90));
    EXPECT_TRUE(m_model.EndBatch());  // a new burst
}

TEST(SignalAnalysisSettingsTest, ReadFromAndWrittenToTheProfile) {
    // Must exist before the first load, which finds it empty and falls back to the defaults.
    TestProfile profile;
    SignalAnalysisModel::Settings settings = SignalAnalysisModel::LoadSettings();
    EXPECT_EQ(settings.scale.strengthLow, 50);
    EXPECT_EQ(settings.scale.strengthHigh, 150);
    EXPECT_EQ(settings.scale.hitsLow, 20);
    EXPECT_EQ(settings.scale.hitsHigh, 40);
    EXPECT_FALSE(settings.showValues);
    EXPECT_FALSE(settings.showAll);

    // In order: low and high strength, then low and high hits.
    settings.scale = {60, 140, 25, 45};
    settings.showValues = true;
    settings.showAll = true;
    SignalAnalysisModel::SaveSettings(settings);
    // Reading the stored keys directly pins their names, which a round trip through load and save
    // alone would not notice.
    EXPECT_EQ(profile.Profile().GetProfileInt("TimelineManager", "MaxStrength", 0), 140);
    EXPECT_EQ(profile.Profile().GetProfileInt("TimelineManager", "MinHits", 0), 25);
    EXPECT_EQ(profile.Profile().GetProfileInt("TimelineManager", "ShowAll", 0), 1);
    const SignalAnalysisModel::Settings read = SignalAnalysisModel::LoadSettings();
    EXPECT_EQ(read.scale.strengthLow, 60);
    EXPECT_EQ(read.scale.hitsHigh, 45);
    EXPECT_TRUE(read.showValues);
    EXPECT_TRUE(read.showAll);
}

}  // namespace
