// The lap tables of a run: a race with a pit stop, two track sections, a timed pit lane, a lapped
// car and a late passing, played through the replay's data manager stand-in with the views
// subscribed through the loopback and read from the client's mirror.
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/ResultRow.h"
#include "server/views/CompetitorFilter.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace racerun;

constexpr int64_t kEnd = 10 * 3600 * kSecond + 5 * 60 * kSecond + 40 * kSecond;

// A lap as the case gives it: the competitor, its lap number and lap time in seconds, the
// passing that closed it, and whether it went through the pit lane.
struct CaseLap {
    int32_t competitor;
    int32_t lap;
    int64_t seconds;
    int32_t passing;
    bool pit;
};

// In race order (1, 2, 3), each competitor's laps in lap order.
const std::vector<CaseLap> kLaps = {
    {1, 1, 60, 8, false},  {1, 2, 59, 13, false}, {1, 3, 58, 20, false}, {1, 4, 60, 26, false},
    {1, 5, 59, 32, false}, {2, 1, 62, 9, false},  {2, 2, 62, 15, false},  {2, 3, 53, 21, true},
    {2, 4, 79, 28, false}, {2, 5, 62, 33, false}, {3, 1, 80, 10, false},  {3, 2, 80, 18, false},
    {3, 3, 80, 27, false}, {3, 4, 80, 34, false},
};

RaceCase LapCase() {
    return ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) + "/lap-views-pit-lapped");
}

class LapViewsTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(3); }
};

TEST_F(LapViewsTest, TheLapTimeTableListsEveryTimedLapAsTheCaseDrivesThem) {
    RaceRun run(LapCase(), {});
    CVxView* view = run.Subscribe("lgView_LapTimes", CParameters());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ColumnKeys(*view),
              (std::vector<std::string>{
                  "lgHeader_ResultID", "lgHeader_TimeOfDay", "lgHeader_PhTime", "lgHeader_LeadLap",
                  "lgHeader_Lap", "lgHeader_Laptime", "lgHeader_Speed", "lgHeader_Gap",
                  "lgHeader_Diff", "lgHeader_RMFlags", "lgHeader_Hits", "lgHeader_Strength",
                  "lgHeader_Noise",
                  // the two sections of the lap: the first shows speed and time
                  "lgHeader_Sec_0", "lgHeader_Sec_Tm_0", "lgHeader_Sec_1"}));
    EXPECT_EQ(view->GetColumn(view->FindColumnIndex("lgHeader_Sec_0"))->GetType(),
              CBaseViewRow::kTypeDouble);
    run.PlayUntil(kEnd);

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(view->GetVisibleRows().size(), kLaps.size());
        int64_t previous = 0;
        for (size_t i = 0; i < kLaps.size(); ++i) {
            const CaseLap& lap = kLaps[i];
            const CVxViewRow& row = *view->GetVisibleRows()[i];
            SCOPED_TRACE(lap.passing);
            EXPECT_EQ(row.GetId(), lap.passing);
            EXPECT_EQ(Cell(*view, row, "lgHeader_ResultID")->GetDWord(),
                      static_cast<uint32_t>(lap.competitor));
            EXPECT_EQ(Cell(*view, row, "lgHeader_Lap")->GetInteger(), lap.lap);
            EXPECT_EQ(Cell(*view, row, "lgHeader_Lap")->GetStyle(), lap.pit ? 11u : 0u);
            EXPECT_EQ(Cell(*view, row, "lgHeader_Laptime")->GetInt64(), lap.seconds * kSecond);
            const bool first = i == 0 || kLaps[i - 1].competitor != lap.competitor;
            EXPECT_EQ(Cell(*view, row, "lgHeader_Gap")->GetInt64(),
                      first ? 0 : (lap.seconds - previous) * kSecond);
            previous = lap.seconds;
        }
    };
    check("after the race");

    // Best laps: car 1's 58 s is the run's best (4), car 2's two laps of 62 s its own (3).
    const CVxViewRow& best = *view->FindRow(20);
    EXPECT_EQ(Cell(*view, best, "lgHeader_Laptime")->GetStyle(), 4u);
    EXPECT_EQ(CellText(*view, best, "lgHeader_Diff"), "");
    EXPECT_EQ(Cell(*view, *view->FindRow(9), "lgHeader_Laptime")->GetStyle(), 3u);
    EXPECT_EQ(Cell(*view, *view->FindRow(15), "lgHeader_Laptime")->GetStyle(), 3u);
    EXPECT_EQ(Cell(*view, *view->FindRow(28), "lgHeader_Laptime")->GetStyle(), 0u);
    EXPECT_EQ(Cell(*view, *view->FindRow(8), "lgHeader_Diff")->GetInt64(), 2 * kSecond);
    EXPECT_EQ(CellText(*view, *view->FindRow(13), "lgHeader_Gap"), "-1.000");
    // The lapped car is a lap behind the leader on its last lap.
    EXPECT_EQ(Cell(*view, *view->FindRow(34), "lgHeader_LeadLap")->GetInteger(), 5);
    EXPECT_EQ(Cell(*view, *view->FindRow(34), "lgHeader_Lap")->GetInteger(), 4);
    EXPECT_EQ(Cell(*view, *view->FindRow(21), "lgHeader_RMFlags")->GetDWord() & 0x800, 0x800u);

    // A full recalculation sends the whole set again: one row per lap, not two.
    run.Recalculate();
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    check("after a full recalculation");
    run.Recalculate();
    check("after a second one");
}

TEST_F(LapViewsTest, SectionCellsOfALapCarryItsSectionTimesAndSpeeds) {
    RaceRun run(LapCase(), {});
    CParameters parameters;
    parameters.SetInt("SpeedDecimals", 2);
    CVxView* view = run.Subscribe("lgView_LapTimes", parameters);
    run.PlayUntil(kEnd);
    // Car 1's second lap: split 29 s after the line, the line again 30 s later, on a track of two
    // sections of 500 each.
    const CVxViewRow& lap = *view->FindRow(13);
    EXPECT_EQ(Cell(*view, lap, "lgHeader_Sec_Tm_0")->GetInt64(), 29 * kSecond);
    EXPECT_EQ(Cell(*view, lap, "lgHeader_Sec_1")->GetInt64(), 30 * kSecond);
    EXPECT_NEAR(Cell(*view, lap, "lgHeader_Sec_0")->GetDouble(), 500.0 * 3600 / 29, 0.01);
    EXPECT_EQ(CellText(*view, lap, "lgHeader_Sec_0"), "62068.97");
    EXPECT_EQ(CellText(*view, lap, "lgHeader_Sec_Tm_0"), "29.000");
}

TEST_F(LapViewsTest, TheLapsOfCompetitorsAreTextsUnderAHeadingPerCompetitor) {
    RaceRun run(LapCase(), {});
    CVxView* view = run.Subscribe("lgView_LapsOfComp", CParameters());
    run.PlayUntil(kEnd);
    ASSERT_EQ(view->GetVisibleRows().size(), kLaps.size());
    for (size_t i = 0; i < kLaps.size(); ++i) {
        const CaseLap& lap = kLaps[i];
        const CVxViewRow& row = *view->GetVisibleRows()[i];
        SCOPED_TRACE(lap.passing);
        EXPECT_EQ(row.GetId(), lap.passing);
        // Headings 3, 5, 7 in race order.
        EXPECT_EQ(row.GetGroup(), 1 + 2 * lap.competitor);
        EXPECT_EQ(CellText(*view, row, "lgHeader_Lap"),
                  (lap.pit ? "p" : "") + std::to_string(lap.lap));
    }
    EXPECT_EQ(view->GetAttribute(3), "(1) Ahead");
    EXPECT_EQ(view->GetAttribute(7), "(3) Slow");
    const CVxViewRow& best = *view->FindRow(20);
    EXPECT_EQ(CellText(*view, best, "lgHeader_Laptime"), "58.000");
    EXPECT_EQ(Cell(*view, best, "lgHeader_Laptime")->GetStyle(), 3u);
    // The best lap's difference to itself is no difference.
    EXPECT_EQ(CellText(*view, best, "lgHeader_Diff"), "");
    EXPECT_EQ(CellText(*view, best, "lgHeader_Gap"), "-1.000");
    EXPECT_EQ(CellText(*view, *view->FindRow(8), "lgHeader_Diff"), "+2.000");
    EXPECT_EQ(CellText(*view, *view->FindRow(8), "lgHeader_Gap"), "");
    EXPECT_EQ(CellText(*view, *view->FindRow(8), "lgHeader_TimeOfDay"), "10:01:05.000");

    run.Recalculate();
    run.Recalculate();
    EXPECT_EQ(view->GetVisibleRows().size(), kLaps.size());
}

TEST_F(LapViewsTest, TheExtendedLapsOfCompetitorsCloseEachCompetitorWithItsFastestLap) {
    RaceRun run(LapCase(), {});
    CVxView* view = run.Subscribe("lgView_LapsOfCompEx", CParameters());
    run.PlayUntil(kEnd);
    // Laps without a driver open no driver heading: per competitor its laps, the best-lap row and
    // a blank row; ids 0, 1, 2 ... across the view.
    ASSERT_EQ(view->GetVisibleRows().size(), kLaps.size() + 2 * 3);
    const std::string bestText = CLanguages::CurrentText("lgHeader_BestTm");
    const auto& rows = view->GetVisibleRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->GetId(), static_cast<int32_t>(i));
        EXPECT_EQ(rows[i]->GetCellCount(), view->GetColumnCount());
    }
    // Car 1: rows 0-6.
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Lap"), "1");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Space"), "");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Laptime"), "1:00.000");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Speed"), "60000.000000");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Flag"),
              CLanguages::CurrentText("lgLabel_Green_Flag"));
    // Sections as texts: the first with speed (one decimal) and time, the second its time.
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Sec_0"), "62069.0");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Sec_Tm_0"), "29.000");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Sec_1"), "31.000");
    EXPECT_EQ(CellText(*view, *rows[2], "lgHeader_Diff"), "");
    EXPECT_EQ(CellText(*view, *rows[5], "lgHeader_Space"), bestText + ": 58.000");
    EXPECT_EQ(Cell(*view, *rows[5], "lgHeader_Space")->GetStyle(), 12u);
    EXPECT_EQ(CellText(*view, *rows[5], "lgHeader_Sec_0"), "");
    EXPECT_EQ(CellText(*view, *rows[6], "lgHeader_Space"), "");
    // Car 2's pit lap is the fastest of its block.
    EXPECT_EQ(CellText(*view, *rows[9], "lgHeader_Lap"), "p3");
    EXPECT_EQ(rows[9]->GetGroup(), 5);
    EXPECT_EQ(CellText(*view, *rows[12], "lgHeader_Space"), bestText + ": 53.000");
    EXPECT_EQ(view->GetAttribute(5), "(2) Pitter");
}

TEST_F(LapViewsTest, FilterCompetitorsListsOnlyTheNamedCompetitors) {
    struct Case {
        const char* filter;
        std::vector<int32_t> competitors;
    };
    const Case cases[] = {
        {"1,3", {1, 3}},
        {"3\r\n", {3}},
        {"2, x", {2}},  // a key without digits stands for 0, which no competitor has
        {"", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        RaceRun run(LapCase(), {});
        CParameters parameters;
        parameters.SetString("FilterCompetitors", c.filter);
        CVxView* view = run.Subscribe("lgView_LapTimes", parameters);
        run.PlayUntil(kEnd);
        std::vector<int32_t> listed;
        for (const CVxViewRow* row : view->GetVisibleRows()) {
            const auto id = static_cast<int32_t>(Cell(*view, *row, "lgHeader_ResultID")->GetDWord());
            if (listed.empty() || listed.back() != id) {
                listed.push_back(id);
            }
        }
        EXPECT_EQ(listed, c.competitors);
    }
}

TEST_F(LapViewsTest, AddCompetitorInfoPutsTheCompetitorOnEveryLap) {
    for (const int info : {0, 1, 2}) {
        SCOPED_TRACE(info);
        RaceRun run(LapCase(), {});
        CParameters parameters;
        parameters.SetInt("AddCompetitorInfo", info);
        CVxView* view = run.Subscribe("lgView_LapTimes", parameters);
        run.PlayUntil(kEnd);
        ASSERT_EQ(view->GetVisibleRows().size(), kLaps.size());
        // The plain competitor group after the lap's own cells and its sections.
        EXPECT_EQ(view->FindColumnIndex("lgHeader_No"), info != 0 ? 16 : -1);
        if (info == 0) {
            continue;
        }
        const std::vector<std::string> names = {"", "Ahead", "Pitter", "Slow"};
        for (size_t i = 0; i < kLaps.size(); ++i) {
            const CVxViewRow& row = *view->GetVisibleRows()[i];
            EXPECT_EQ(row.GetCellCount(), view->GetColumnCount());
            EXPECT_EQ(CellText(*view, row, "lgHeader_No"), std::to_string(kLaps[i].competitor));
            EXPECT_EQ(CellText(*view, row, "lgHeader_Name"),
                      names[static_cast<size_t>(kLaps[i].competitor)]);
        }
    }
}

TEST_F(LapViewsTest, TheCompetitorFilterReadsKeysAsTheCLibraryDoes) {
    struct Case {
        const char* text;
        bool on;
        std::vector<uint32_t> keys;
    };
    const Case cases[] = {
        {"", false, {}},
        {"12,15", true, {12, 15}},
        {"12,abc", true, {12, 0}},
        {" 7,8x,\r\n", true, {7, 8, 0}},
        {"99999999999", true, {static_cast<uint32_t>(99999999999LL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CCompetitorFilter filter(c.text);
        EXPECT_EQ(filter.IsOn(), c.on);
        EXPECT_EQ(filter.GetKeys(), c.keys);
    }
    EXPECT_TRUE(CCompetitorFilter("").Passes(5));
    EXPECT_FALSE(CCompetitorFilter("4").Passes(5));
}

TEST_F(LapViewsTest, ClassOrdersHaveNoLapsToList) {
    RaceRun run(LapCase(), {});
    CParameters parameters;
    parameters.SetInt("SortType", 2);
    CVxView* times = run.Subscribe("lgView_LapTimes", parameters);
    CVxView* laps = run.Subscribe("lgView_LapsOfComp", parameters);
    run.PlayUntil(kEnd);
    run.Recalculate();
    EXPECT_EQ(times->GetVisibleRows().size(), 0u);
    EXPECT_EQ(laps->GetVisibleRows().size(), 0u);
}

TEST_F(LapViewsTest, AViewSubscribedAfterTheRaceHasItsRowsAtOnce) {
    RaceRun run(LapCase(), {});
    run.Subscribe("lgView_Results", CParameters());
    run.PlayUntil(kEnd);
    CVxView* view = run.Subscribe("lgView_LapTimes", CParameters());
    EXPECT_EQ(view->GetVisibleRows().size(), kLaps.size());
}

}  // namespace
