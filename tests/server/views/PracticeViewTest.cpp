// The practice views over a real practice table in a test's own data folder, with a manual
// clock: the list, the top slots and the info row, read from a client's mirror.
#include "server/views/PracticeTopView.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BasePassing.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/PracticeTable.h"
#include "server/results/PracticeTransponderInfo.h"
#include "server/views/BaseViewRow.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/LineRace.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds crossings into a real practice table and checks what the list, top and info views send to
// a client for them. Cross() stamps the passing itself and leaves the clock alone; ExpireAt() and
// the ticks of the info test move the manual clock. Updates reach the mirror within the call that
// causes them, so a test can look at the cells and at the observer's last kind directly
// afterwards. Times are in microseconds, counted from 1970 in UTC.
constexpr int64_t kSecond = 1'000'000;
// 2026-12-14 09:00.
constexpr int64_t kMorning = 1'797'238'800'000'000;
// Transponder codes. The list view uses them as its row ids, whereas the top and info views number
// their rows from 0.
constexpr uint32_t kAnn = 10001;
constexpr uint32_t kBob = 10002;
constexpr uint32_t kCyd = 10003;
constexpr uint32_t kDee = 10004;

// Takes the expected text from the function the server's rows offer for it, so the tests don't
// depend on how a code is written out.
std::string Code(uint32_t transponder) {
    return CBaseViewRow::GetTransponderText(nullptr, transponder, true);
}

// Finds a cell by row id and column key, and names the one that is missing when a check fails.
// Tests that expect a row to be gone ask FindRow() instead.
const CVxViewCell& CellOf(const CVxView& view, int32_t rowId, const char* key) {
    const CVxViewRow* row = view.FindRow(rowId);
    EXPECT_NE(row, nullptr) << rowId;
    static const CVxViewCell* none = nullptr;
    const CVxViewCell* cell = row != nullptr ? row->GetCell(view.FindColumnIndex(key)) : none;
    EXPECT_NE(cell, nullptr) << key;
    return *cell;
}

class PracticeViewTest : public testing::Test {
protected:
    PracticeViewTest()
        : m_table(m_module, nullptr, nullptr),
          m_loopback(CViewGenerator::MakeRegistry(&m_table), &m_store) {
        // The clock stands at 9:00 before a test acts, so the offsets in seconds used by Cross()
        // and ExpireAt() count from the same moment.
        m_environment.Clock().Set(kMorning);
        SetDefaultTimeDecimals(4);
    }
    ~PracticeViewTest() override { SetDefaultTimeDecimals(3); }

    CVxView* Subscribe(const std::string& name, const CParameters& parameters = CParameters()) {
        ViewLoopback::Client& client = m_loopback.AddClient();
        return client.Subscribe(name, parameters, &m_observer);
    }
    // A crossing of the start/finish line, seconds after 9:00.
    void Cross(uint32_t transponder, double seconds) {
        CBasePassing passing(1);
        passing.SetTransponderCode(transponder);
        // 0x0101 is 257, the finish line's id in line_race as well.
        passing.SetTimelineId(0x0101);
        passing.SetTime(kMorning + static_cast<int64_t>(seconds * kSecond));
        m_table.AddPassing(passing);
    }
    // The table's rows silent for more than an hour leave it.
    void ExpireAt(double seconds) {
        m_environment.Clock().Set(kMorning + static_cast<int64_t>(seconds * kSecond));
        // Expiry is asked for by hand: moving the clock alone removes nothing from the table.
        m_table.ExpireRows();
    }

    // The order matters: the environment with its clock is made first and destroyed last, the
    // table comes after the module it is built on, and the loopback, which holds the addresses of
    // table and store, goes before both.
    CKernelTestEnvironment m_environment;
    FakeModule m_module;
    CPracticeTable m_table;
    FakeDataStore m_store;
    ViewLoopback m_loopback;
    CountingObserver m_observer;
};

TEST_F(PracticeViewTest, TheListAddsModifiesAndRemovesRowsWithThePersonalBestDifference) {
    CVxView* view = Subscribe("lgView_Practice");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetColumnCount(), 19u);
    EXPECT_EQ(view->GetColumn(5)->GetKey(), "lgHeader_Name");
    EXPECT_EQ(view->GetColumn(18)->GetKey(), "lgHeader_PersBestDiff");

    // The first crossing makes the row but no lap; a lap needs two crossings.
    Cross(kAnn, 0);
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsAdded);
    // Without a nickname the display name is the transponder's code.
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_DisplayName").GetText(), Code(kAnn));
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_Transponder").GetDWord(), kAnn);
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_Transponder").GetText(), Code(kAnn));

    struct Lap {
        double at;
        int64_t diff;
        uint32_t attribute;
    };
    // 62.5 s, then a personal best of 61.9 s (-0.6 s, attribute 5), then 63 s (+1.1 s).
    const Lap laps[] = {{62.5, 0, 0}, {124.4, -600'000, 5}, {187.4, 1'100'000, 0}};
    for (const Lap& lap : laps) {
        Cross(kAnn, lap.at);
        EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsModified);
        const CVxViewCell& diff = CellOf(*view, kAnn, "lgHeader_PersBestDiff");
        EXPECT_EQ(diff.GetInt64(), lap.diff) << lap.at;
        EXPECT_EQ(diff.GetStyle(), lap.attribute) << lap.at;
    }
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_PersBestDiff").GetText(), "1.1000");
    // The slower third lap leaves the best at 61.9 s.
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_BestTm").GetInt64(), 61'900'000);
    EXPECT_EQ(CellOf(*view, kAnn, "lgHeader_Laps").GetText(), "3");

    Cross(kBob, 200);
    EXPECT_EQ(line_race::Snapshot(*view).size(), 2u);
    // Ann is silent for more than an hour: her row leaves.
    ExpireAt(187.4 + 3601);
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsRemoved);
    EXPECT_EQ(view->FindRow(kAnn), nullptr);
    ASSERT_NE(view->FindRow(kBob), nullptr);
    // A late subscriber gets the same list.
    CountingObserver other;
    CVxView* fresh = m_loopback.AddClient().Subscribe("lgView_Practice", CParameters(), &other);
    EXPECT_EQ(line_race::Snapshot(*fresh), line_race::Snapshot(*view));
}

TEST_F(PracticeViewTest, RowcountOutsideOneToAHundredGivesTenSlots) {
    struct Case {
        const char* value;
        size_t slots;
    };
    // Both ends of the range, 1 and 100, are accepted. A missing value and a text that isn't a
    // number fall back to ten like those out of range.
    const Case cases[] = {{nullptr, 10}, {"0", 10},    {"-1", 10}, {"500", 10},
                          {"abc", 10},   {"100", 100}, {"1", 1},   {"3", 3}};
    for (const Case& c : cases) {
        CParameters parameters;
        if (c.value != nullptr) {
            parameters.SetString("rowcount", c.value);
        }
        CVxView* view = Subscribe("lgView_PracticeTop", parameters);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetRowCount(), c.slots) << (c.value != nullptr ? c.value : "absent");
    }
}

// In this view a row id is a slot number, so the checks follow who occupies slots 0 to 2.
TEST_F(PracticeViewTest, TopSlotsEvictTheOldestCrossingAndARemovedTransponderEmptiesItsSlot) {
    CParameters parameters;
    parameters.SetInt("rowcount", 3);
    CVxView* view = Subscribe("lgView_PracticeTop", parameters);
    Cross(kAnn, 0);
    Cross(kBob, 10);
    Cross(kCyd, 20);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_Transponder").GetDWord(), kAnn);
    EXPECT_EQ(CellOf(*view, 1, "lgHeader_Transponder").GetDWord(), kBob);
    EXPECT_EQ(CellOf(*view, 2, "lgHeader_Transponder").GetDWord(), kCyd);
    // Ann crosses again: she keeps her slot.
    Cross(kAnn, 70);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_Transponder").GetDWord(), kAnn);
    // The lap from 0 to 70 s is shown with one decimal here, despite the default of four.
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_LastTm").GetText(), "1:10.0");
    // Dee takes the slot of Bob, whose last crossing is the oldest.
    m_observer.m_kinds.clear();
    // The last crossings are now Ann 70, Bob 10 and Cyd 20, so Bob's slot 1 is the one to give up.
    // Going by first crossings would wrongly evict Ann.
    Cross(kDee, 80);
    EXPECT_EQ(m_observer.m_kinds, (std::vector<int32_t>{CVxViewObserver::kRowsModified}));
    EXPECT_EQ(CellOf(*view, 1, "lgHeader_Transponder").GetDWord(), kDee);
    EXPECT_EQ(view->GetRowCount(), 3u);

    // Cyd leaves the table: her slot is emptied and sent as modified.
    m_observer.m_kinds.clear();
    // At 3621 s Cyd has been silent for 3601 s, Ann for 3551 and Dee for 3541. Bob is over the
    // hour too but no longer holds a slot, so one update is expected, not two.
    ExpireAt(20 + 3601);
    EXPECT_EQ(m_observer.m_kinds, (std::vector<int32_t>{CVxViewObserver::kRowsModified}));
    for (const char* key :
         {"lgHeader_No", "lgHeader_DisplayName", "lgHeader_Transponder", "lgHeader_BestTm",
          "lgHeader_LastTm", "lgHeader_Laps", "lgHeader_LastPassingTime"}) {
        EXPECT_EQ(CellOf(*view, 2, key).GetText(), "") << key;
    }
    // The emptied cell holds the no-time value and not 0, which would read as a lap time.
    EXPECT_EQ(CellOf(*view, 2, "lgHeader_BestTm").GetInt64(), CBaseViewRow::kNoTime);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_Transponder").GetDWord(), kAnn);
}

TEST_F(PracticeViewTest, AHundredSlotsFillInRowOrder) {
    CParameters parameters;
    parameters.SetInt("rowcount", 100);
    CVxView* view = Subscribe("lgView_PracticeTop", parameters);
    for (uint32_t n = 0; n < 100; ++n) {
        Cross(20000 + n, n);
    }
    for (uint32_t n = 0; n < 100; ++n) {
        EXPECT_EQ(CellOf(*view, static_cast<int32_t>(n), "lgHeader_Transponder").GetDWord(),
                  20000 + n);
    }
    // The 101st transponder finds no free slot and replaces the one that crossed at second 0, in
    // slot 0.
    Cross(30000, 200);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_Transponder").GetDWord(), 30000u);
}

TEST_F(PracticeViewTest, TheInfoClockChangesOncePerSecondWithoutCrossings) {
    CVxView* view = Subscribe("lgView_PracticeInfo");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetColumnCount(), 4u);
    EXPECT_EQ(view->GetColumn(0)->GetKey(), "lgHeader_TimeOfDay");
    EXPECT_EQ(view->GetColumn(0)->GetType(), 5u);
    EXPECT_EQ(view->GetColumn(0)->GetFlags() & 1, 1);
    // Drops what the subscription itself sent, so that the counts below start from zero.
    m_observer.m_kinds.clear();

    struct Tick {
        int64_t at;
        // The total since the clear, not the number for this tick.
        size_t updates;
        const char* clock;
    };
    // Ticks every 200 ms; the row changes at the first and at each new second only.
    const Tick ticks[] = {{0, 1, "9:00:00"},         {200'000, 1, "9:00:00"},
                          {800'000, 1, "9:00:00"},   {1'000'000, 2, "9:00:01"},
                          {1'400'000, 2, "9:00:01"}, {2'200'000, 3, "9:00:02"}};
    for (const Tick& tick : ticks) {
        m_environment.Clock().Set(kMorning + tick.at);
        // Plays the part of the timer: the views get their tick through the store's timer subject.
        m_store.CTimerSubject::Notify();
        EXPECT_EQ(m_observer.m_kinds.size(), tick.updates) << tick.at;
        EXPECT_EQ(CellOf(*view, 0, "lgHeader_TimeOfDay").GetText(), tick.clock) << tick.at;
    }
    // A crossing refills it at once, with the session's best and its holder.
    Cross(kAnn, 3);
    // No tick lies between the crossing and the checks. The clock still stands at 2.2 s, so the
    // time of the last passing has to come from the passing itself. The lap is 64.5 - 3 = 61.5 s.
    Cross(kAnn, 64.5);
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsModified);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_BestTm").GetInt64(), 61'500'000);
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_BestLapBy").GetText(), Code(kAnn));
    EXPECT_EQ(CellOf(*view, 0, "lgHeader_LastPassingTime").GetInt64(), kMorning + 64'500'000);
}

}  // namespace
