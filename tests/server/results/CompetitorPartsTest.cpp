// Pit stops, driver results and stints of a competitor, fed with lap rows made by the lap rules
// from passings of a small race on the fake run's track: the race clock starts at 10:00:00, and
// the competitor's laps follow with the lap times each test gives.
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "server/results/DriverResult.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/SectionResult.h"
#include "server/results/TrackResult.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/FakeResultTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kNoTime = ResultTimes::kNoTime;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;
constexpr uint32_t kWarmUpFlags = CLapRow::kWarmUp << CLapRow::kFlagKindShift;
// The passing's calculated bit of the pit lane.
constexpr uint32_t kPitLane = 0x08;
constexpr int32_t kCompetitor = 7;

// One lap of the competitor: seconds after the previous passing, and how it was made.
struct Lap {
    int64_t seconds;
    uint32_t calculated = 0;
    uint32_t flags = kGreenFlags;
    uint8_t driver = 0;
};

class CompetitorPartsTest : public ::testing::Test {
protected:
    CompetitorPartsTest() {
        m_rules.SetDefaults();
        // The race clock's start row: another competitor's passing at the start.
        m_start = MakeRow(kRaceStart, nullptr, nullptr, Lap{0});
        m_start->ClearElapsedTime();
    }

    // The competitor's first passing `offset` after the start, then each lap in turn; every row
    // runs through the lap rules against the one before it.
    std::vector<const CLapRow*> Race(int64_t offset, const std::vector<Lap>& laps,
                                     const Lap& first = Lap{0}) {
        std::vector<const CLapRow*> rows;
        int64_t time = kRaceStart + offset;
        rows.push_back(MakeRow(time, nullptr, m_start, first));
        for (const Lap& lap : laps) {
            time += lap.seconds * kSecond;
            rows.push_back(MakeRow(time, rows.back(), m_start, lap));
        }
        return rows;
    }

    CLapRow* MakeRow(int64_t time, const CLapRow* previous, const CLapRow* start, const Lap& lap) {
        m_passings.emplace_back(static_cast<uint32_t>(m_passings.size() + 1));
        CBasePassing& passing = m_passings.back();
        passing.SetTimeOfDay(time);
        passing.SetTransponderCode(1001);
        passing.SetDriver(lap.driver);
        passing.SetCalculatedBits(lap.calculated);
        passing.SetTimelineId(257);
        m_rows.push_back(std::make_unique<CLapRow>(nullptr, kCompetitor, &m_table, &m_rules));
        m_rows.back()->InitFromPassing(passing, previous, lap.flags, start);
        return m_rows.back().get();
    }

    // The passing a row was made from.
    const CBasePassing* PassingOf(const CLapRow* row) const {
        for (const CBasePassing& passing : m_passings) {
            if (static_cast<int32_t>(passing.GetId()) == row->GetPassingId()) {
                return &passing;
            }
        }
        return nullptr;
    }

    FakeResultTable m_table;
    CTheMatrix m_rules;
    std::deque<CBasePassing> m_passings;
    std::vector<std::unique_ptr<CLapRow>> m_rows;
    CLapRow* m_start = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Driver results

TEST_F(CompetitorPartsTest, DriverBestLapsTimeAndLaps) {
    const auto rows = Race(5 * kSecond, {{60}, {58}, {59}, {61}});
    // The lap rules as these tests rely on them.
    ASSERT_EQ(rows[0]->GetLapNumber(), 0u);
    ASSERT_EQ(rows[0]->GetLapTime(), kNoTime);
    ASSERT_EQ(rows[0]->GetElapsedTime(), 5 * kSecond);
    ASSERT_TRUE(rows[2]->HasRule(CLapRow::kRuleBestLap));

    CDriverResult driver(nullptr, 0, false);
    EXPECT_EQ(driver.GetBestLapNumber(), 0u);
    EXPECT_EQ(driver.GetBestLapTime(), kNoTime);
    EXPECT_EQ(driver.GetBestSpeed(), 0.0);
    EXPECT_EQ(driver.GetBestLapTimeOfDay(), kNoTime);
    EXPECT_EQ(driver.GetSecondBestLapNumber(), 0u);
    EXPECT_EQ(driver.GetSecondBestLapTime(), kNoTime);
    EXPECT_EQ(driver.GetSecondBestSpeed(), 0.0);
    EXPECT_EQ(driver.GetTotalTime(), kNoTime);
    EXPECT_EQ(driver.GetLaps(), 0u);

    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FALSE(driver.AddLap(rows[i], i == 0));
    }
    EXPECT_EQ(driver.GetBestLapNumber(), 2u);
    EXPECT_EQ(driver.GetBestLapTime(), 58 * kSecond);
    EXPECT_DOUBLE_EQ(driver.GetBestSpeed(), FakeResultTable::kLength * 3600.0 / 58.0);
    EXPECT_EQ(driver.GetBestLapTimeOfDay(), kRaceStart + (5 + 60 + 58) * kSecond);
    EXPECT_EQ(driver.GetSecondBestLapNumber(), 3u);
    EXPECT_EQ(driver.GetSecondBestLapTime(), 59 * kSecond);
    EXPECT_DOUBLE_EQ(driver.GetSecondBestSpeed(), FakeResultTable::kLength * 3600.0 / 59.0);
    EXPECT_EQ(driver.GetSecondBestLapTimeOfDay(), kRaceStart + (5 + 60 + 58 + 59) * kSecond);
    // The first passing's race time, then every lap time.
    EXPECT_EQ(driver.GetTotalTime(), (5 + 60 + 58 + 59 + 61) * kSecond);
    // The first passing has no lap time and does not count.
    EXPECT_EQ(driver.GetLaps(), 4u);
    EXPECT_EQ(driver.GetLapList().size(), rows.size());
    EXPECT_EQ(driver.GetDriver(), 0);
}

TEST_F(CompetitorPartsTest, EqualLapReplacesNeitherBestLap) {
    // 60, 58, 58, 59: the second 58 equals the best and takes neither place, so the 60 stays
    // second best until the 59 beats it. The result row ranks the same laps the same way.
    {
        const auto rows = Race(0, {{60}, {58}, {58}, {59}});
        CDriverResult driver(nullptr, 0, false);
        for (const CLapRow* row : rows) {
            driver.AddLap(row, row == rows.front());
        }
        EXPECT_EQ(driver.GetBestLapNumber(), 2u);
        EXPECT_EQ(driver.GetSecondBestLapNumber(), 4u);
        EXPECT_EQ(driver.GetSecondBestLapTime(), 59 * kSecond);
    }
    // A lap equal to the second best leaves it; a lap equal to the best leaves both.
    {
        const auto rows = Race(0, {{57}, {59}, {59}, {57}});
        CDriverResult driver(nullptr, 0, false);
        for (const CLapRow* row : rows) {
            driver.AddLap(row, row == rows.front());
        }
        EXPECT_EQ(driver.GetBestLapNumber(), 1u);
        EXPECT_EQ(driver.GetSecondBestLapNumber(), 2u);
        // Three equal laps: the first is the best and there is no second best.
        const auto again = Race(0, {{57}, {57}, {57}});
        CDriverResult second(nullptr, 1, false);
        for (const CLapRow* row : again) {
            second.AddLap(row, row == again.front());
        }
        EXPECT_EQ(second.GetBestLapNumber(), 1u);
        EXPECT_EQ(second.GetSecondBestLapNumber(), 0u);
        EXPECT_EQ(second.GetSecondBestLapTime(), kNoTime);
    }
    // A faster lap moves the best to second best.
    {
        const auto rows = Race(0, {{60}, {61}, {59}});
        CDriverResult driver(nullptr, 0, false);
        for (const CLapRow* row : rows) {
            driver.AddLap(row, row == rows.front());
        }
        EXPECT_EQ(driver.GetBestLapNumber(), 3u);
        EXPECT_EQ(driver.GetSecondBestLapNumber(), 1u);
    }
}

TEST_F(CompetitorPartsTest, PitLapAddsTimeButNoLap) {
    const auto rows = Race(0, {{60}, {75, kPitLane}, {62}});
    ASSERT_TRUE(rows[2]->IsPitPassing());
    ASSERT_TRUE(rows[2]->HasRule(CLapRow::kRuleCounts));
    CDriverResult driver(nullptr, 0, false);
    std::vector<bool> pit;
    for (const CLapRow* row : rows) {
        pit.push_back(driver.AddLap(row, row == rows.front()));
    }
    EXPECT_EQ(pit, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(driver.GetLaps(), 2u);
    EXPECT_EQ(driver.GetTotalTime(), (60 + 75 + 62) * kSecond);
    // The pit lap is no best lap, nor is the lap after it.
    EXPECT_EQ(driver.GetBestLapNumber(), 1u);
    EXPECT_EQ(driver.GetSecondBestLapNumber(), 0u);
}

TEST_F(CompetitorPartsTest, FirstLapCountsOnlyWhenTheRunCountsIt) {
    // A row's first lap since its reset that has a lap time (the row was reset mid-race).
    const auto rows = Race(0, {{60}, {61}});
    for (const bool countFirst : {false, true}) {
        CDriverResult driver(nullptr, 2, countFirst);
        driver.AddLap(rows[1], true);
        driver.AddLap(rows[2], false);
        EXPECT_EQ(driver.GetLaps(), countFirst ? 2u : 1u) << countFirst;
        EXPECT_EQ(driver.GetTotalTime(), 121 * kSecond) << countFirst;
    }
}

TEST_F(CompetitorPartsTest, LapsThatCountForNothingAreOnlyListed) {
    // Warm-up passings: no lap, no time, no best lap.
    const auto rows = Race(0, {{60, 0, kWarmUpFlags}, {55, 0, kWarmUpFlags}},
                           Lap{0, 0, kWarmUpFlags});
    CDriverResult driver(nullptr, 0, true);
    for (const CLapRow* row : rows) {
        ASSERT_EQ(row->GetRuleWord() & CLapRow::kRuleCounts, 0u);
        driver.AddLap(row, row == rows.front());
    }
    driver.AddLap(nullptr, false);
    EXPECT_EQ(driver.GetLapList().size(), 3u);
    EXPECT_EQ(driver.GetLaps(), 0u);
    EXPECT_EQ(driver.GetBestLapNumber(), 0u);
    EXPECT_EQ(driver.GetTotalTime(), kNoTime);
}

// ---------------------------------------------------------------------------------------------
// Stints

TEST_F(CompetitorPartsTest, StintFromTheFirstLapStartsAtTheRaceStart) {
    const auto rows = Race(4 * kSecond, {{60}, {62}});
    CTrackResult stint(nullptr, &m_table);
    EXPECT_EQ(stint.GetStartTime(), kNoTime);
    EXPECT_EQ(stint.GetStartLap(), CTrackResult::kNoLap);
    EXPECT_EQ(stint.GetStartDriver(), CBasePassing::kNoDriver);
    stint.Start(rows[0], PassingOf(rows[0]));
    EXPECT_TRUE(stint.IsOpen());
    EXPECT_EQ(stint.GetStartLap(), 0u);
    EXPECT_EQ(stint.GetStartTime(), kRaceStart);
    EXPECT_EQ(stint.GetEndTime(), kNoTime);
    EXPECT_EQ(stint.GetEndLap(), CTrackResult::kNoLap);
    EXPECT_EQ(stint.GetStintTime(), kNoTime);

    stint.End(rows[2], PassingOf(rows[2]));
    EXPECT_FALSE(stint.IsOpen());
    EXPECT_EQ(stint.GetEndLap(), 2u);
    EXPECT_EQ(stint.GetEndTime(), kRaceStart + (4 + 60 + 62) * kSecond);
    EXPECT_EQ(stint.GetStintTime(), (4 + 60 + 62) * kSecond);
}

TEST_F(CompetitorPartsTest, StintStartsWithTheRaceOnLapOneOnlyWhenTheFirstPassingCounts) {
    for (const bool countFirst : {false, true}) {
        m_table.runFlags = countFirst ? CBaseRun::kFlagFirstPassingIsLap : 0;
        const auto rows = Race(4 * kSecond, {{60}, {62}});
        // Counting the first passing, the first row is lap 1.
        const CLapRow* lapOne = countFirst ? rows[0] : rows[1];
        ASSERT_EQ(lapOne->GetLapNumber(), 1u);
        CTrackResult stint(nullptr, &m_table);
        stint.Start(lapOne, PassingOf(lapOne));
        EXPECT_EQ(stint.GetStartTime(),
                  countFirst ? kRaceStart : kRaceStart + (4 + 60) * kSecond)
            << countFirst;
        // A later lap starts at its passing.
        CTrackResult later(nullptr, &m_table);
        later.Start(rows[2], PassingOf(rows[2]));
        EXPECT_EQ(later.GetStartTime(), PassingOf(rows[2])->GetTimeOfDay()) << countFirst;
    }
    // Without a table the run counts nothing first.
    const auto rows = Race(4 * kSecond, {{60}});
    CTrackResult stint(nullptr, nullptr);
    stint.Start(rows[1], PassingOf(rows[1]));
    EXPECT_EQ(stint.GetStartTime(), kRaceStart + 64 * kSecond);
}

TEST_F(CompetitorPartsTest, StintAfterThePitLaneStartsAtItsPassing) {
    const auto rows = Race(0, {{60}, {75, kPitLane, kGreenFlags, 1}, {61, 0, kGreenFlags, 1}});
    CTrackResult stint(nullptr, &m_table);
    const CBasePassing* pitOut = PassingOf(rows[2]);
    stint.Start(rows[2], pitOut);
    EXPECT_EQ(stint.GetStartLap(), 2u);
    EXPECT_EQ(stint.GetStartDriver(), 1);
    EXPECT_EQ(stint.GetStartTime(), pitOut->GetTimeOfDay());
    EXPECT_EQ(stint.GetStartPassing(), pitOut);
    stint.End(rows[3], PassingOf(rows[3]));
    EXPECT_EQ(stint.GetStintTime(), 61 * kSecond);
}

TEST_F(CompetitorPartsTest, StintWithMissingPartsHasNoTime) {
    const auto rows = Race(0, {{60}});
    // Ended without a start.
    CTrackResult unstarted(nullptr, &m_table);
    unstarted.End(rows[1], PassingOf(rows[1]));
    EXPECT_EQ(unstarted.GetStintTime(), kNoTime);
    EXPECT_EQ(unstarted.GetEndTime(), PassingOf(rows[1])->GetTimeOfDay());
    // A start passing without a lap row is an ordinary start.
    CTrackResult noLap(nullptr, &m_table);
    noLap.Start(nullptr, PassingOf(rows[0]));
    EXPECT_EQ(noLap.GetStartTime(), kRaceStart);
    EXPECT_EQ(noLap.GetStartLap(), CTrackResult::kNoLap);
    noLap.End(rows[1], nullptr);
    EXPECT_EQ(noLap.GetStintTime(), kNoTime);
    // A first lap made before the race clock ran has no race time: the stint starts at its
    // passing.
    CLapRow* early = MakeRow(kRaceStart - 30 * kSecond, nullptr, nullptr, Lap{0});
    ASSERT_EQ(early->GetElapsedTime(), kNoTime);
    CTrackResult beforeStart(nullptr, &m_table);
    beforeStart.Start(early, PassingOf(early));
    EXPECT_EQ(beforeStart.GetStartTime(), kRaceStart - 30 * kSecond);
}

// ---------------------------------------------------------------------------------------------
// Pit stops

TEST_F(CompetitorPartsTest, PitStopTimeComesFromThePitTimeSection) {
    const auto rows = Race(0, {{60}, {70, kPitLane}});
    CBaseSection pitTime;
    pitTime.SetFlags(CBaseSection::kPitInOut);
    pitTime.SetLength(0.1);
    CBaseSection plain;
    plain.SetLength(0.2);

    CPitResult stop(rows[2], &m_table);
    EXPECT_EQ(stop.GetLapNumber(), 2u);
    ASSERT_EQ(stop.GetSectionCount(), m_table.GetPitSectionCount());
    EXPECT_EQ(stop.GetSection(0), nullptr);
    EXPECT_EQ(stop.GetPitTime(), kNoTime);

    // A plain pit section is kept but gives no pit time.
    CSectionResult plainResult(&plain, kCompetitor);
    stop.SetSection(0, &plainResult);
    EXPECT_EQ(stop.GetSection(0), &plainResult);
    EXPECT_EQ(stop.GetPitTime(), kNoTime);

    // The timing section gives the pit time once completed, even when its index is out of range.
    CSectionResult timing(&pitTime, kCompetitor);
    timing.SetEntry(PassingOf(rows[1]));
    stop.SetSection(5, &timing);
    EXPECT_EQ(stop.GetSection(5), nullptr);
    EXPECT_EQ(stop.GetSection(0), &plainResult);
    EXPECT_EQ(stop.GetPitTimeResult(), &timing);
    EXPECT_EQ(stop.GetPitTime(), kNoTime);
    timing.Complete(PassingOf(rows[2]), rows[2]);
    EXPECT_EQ(stop.GetPitTime(), 70 * kSecond);

    // Stored at its index, it replaces what was there.
    stop.SetSection(0, &timing);
    EXPECT_EQ(stop.GetSection(0), &timing);
    stop.SetSection(0, nullptr);
    EXPECT_EQ(stop.GetSection(0), nullptr);
    EXPECT_EQ(stop.GetPitTime(), 70 * kSecond);
}

TEST_F(CompetitorPartsTest, PitStopWithoutLapOrTrack) {
    CPitResult stop(nullptr, nullptr);
    EXPECT_EQ(stop.GetLapNumber(), 0u);
    EXPECT_EQ(stop.GetSectionCount(), 0u);
    EXPECT_EQ(stop.GetSection(0), nullptr);
    EXPECT_EQ(stop.GetPitTime(), kNoTime);
    CBaseSection plain;
    CSectionResult result(&plain, kCompetitor);
    stop.SetSection(0, &result);
    EXPECT_EQ(stop.GetSection(0), nullptr);
    EXPECT_EQ(stop.GetPitTime(), kNoTime);
}

}  // namespace
