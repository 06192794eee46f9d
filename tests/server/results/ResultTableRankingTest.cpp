// The result table's lists on a small race of four competitors whose rows are driven passing by
// passing: the race clock starts at 10:00:00, every competitor crosses the line shortly after
// (lap 0) and then completes its laps at the times each test gives.
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/StartedRaceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// RaceDifference and BestLapDifference answer this when two rows have no comparable difference,
// which keeps that case apart from a true difference of 0.
constexpr int64_t kNoTime = ResultTimes::kNoTime;
constexpr int64_t kSecond = 1'000'000;
// Times of day are microseconds since midnight, so 10:00:00 is 36,000,000,000, more than 32 bits
// can hold.
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;
// A difference packs whole laps from bit 48 upwards and a time in microseconds below it. One lap
// and 2 s is kLap + 2'000'000, and LapPart of 2 * kLap is 2. Adding a plain time to a lap count
// therefore leaves the laps alone.
constexpr int64_t kLap = int64_t{1} << 48;

// Competitor index i has id i + 1 throughout, so index 0 in the code is competitor 1 in the
// comments and in the id lists. Tests call Start first, since Cross needs a row to exist, and then
// feed laps through Race or Cross.
class ResultTableRankingTest : public ::testing::Test, protected StartedRaceTable {
protected:
    ResultTableRankingTest() {
        const std::array<const char*, 4> numbers = {"11", "7", "23", "5"};
        // Classes alternate, so competitors 1 and 3 race in A and 2 and 4 in B, and the class
        // positions differ from the overall ones.
        const std::array<const char*, 4> classes = {"A", "B", "A", "B"};
        for (size_t i = 0; i < m_competitors.size(); ++i) {
            m_competitors[i].SetId(static_cast<uint32_t>(i + 1));
            m_competitors[i].SetNumber(numbers[i]);
            m_competitors[i].SetClass(classes[i]);
            // Start positions follow the ids here. They break ties on equal laps and time, so a
            // test about ties sets its own.
            m_competitors[i].SetStartPosition(static_cast<uint16_t>(i + 1));
        }
        // The start of the race is itself a passing and stays at index 0 of the deque. Its id 9999
        // keeps clear of those given by Cross, which count up from 1.
        m_passings.emplace_back(9999);
        m_passings.back().SetTimeOfDay(kRaceStart);
        m_start = std::make_unique<CLapRow>(nullptr, 99, &m_table, &m_rules);
        m_start->InitFromPassing(m_passings.back(), nullptr, kGreenFlags, nullptr);
        m_start->ClearElapsedTime();
    }

    // Rows for the first `count` competitors, each crossing the line once on the grid.
    void Start(size_t count = 4) {
        // Every row gets its reference lap before the first crossing, because the second loop
        // already measures against the start.
        for (size_t i = 0; i < count; ++i) {
            CResultRow* row = m_table.CreateRow(&m_competitors[i]);
            row->SetReferenceLap(m_start.get());
        }
        for (size_t i = 0; i < count; ++i) {
            // The crossings fall at 0.5, 1.0, 1.5 and 2.0 s. Lap 1 is timed from there, while the
            // race time runs from the start: competitor 1 passing at 60.5 s has driven a 60 s lap.
            Cross(i, 0.5 * static_cast<double>(i + 1));
        }
    }

    // Gives null when the competitor has no row, for instance before Start or after RemoveRow.
    CResultRow* Row(size_t i) const { return m_table.FindRow(static_cast<uint32_t>(i + 1)); }

    // A passing of competitor i at the line, taken in as the table's intake does: the leader
    // laps move on with a new leader lap and are stamped on the lap, then the row moves up.
    void Cross(size_t i, double seconds) {
        // The size is read before the new element exists, and the start passing is already in the
        // deque, so the first id is 1.
        m_passings.emplace_back(static_cast<uint32_t>(m_passings.size()));
        CBasePassing& passing = m_passings.back();
        // Rounds to the nearest microsecond. A value such as 65.701 has no exact binary form, and
        // cutting it off could lose a microsecond that the exact comparisons in the tests would
        // notice.
        passing.SetTimeOfDay(kRaceStart + std::llround(seconds * kSecond));
        passing.SetTransponderCode(static_cast<uint32_t>(1000 + i));
        passing.SetTimelineId(257);
        CResultRow* row = Row(i);
        bool merged = false;
        CLapRow* lap = row->AddPassing(passing, m_line, kGreenFlags, merged);
        // A failed ASSERT returns from this helper only. The calling test runs on with the failure
        // recorded.
        ASSERT_FALSE(merged);
        ASSERT_NE(lap, nullptr);
        // Only the first competitor to reach a new lap number passes this test, and it is credited
        // with a lap led. A crossing on lap 0 does not exceed the initial 0 and changes nothing.
        if (lap->GetLapNumber() > m_table.GetLeaderLaps()) {
            m_table.SetLeaderLaps(static_cast<uint16_t>(lap->GetLapNumber()));
            row->SetLapsLed(row->GetLapsLed() + 1);
        }
        // The stamp must follow the update above, so that a leader's own lap carries the new
        // count, and must precede RepositionAfterLap, so that the move and its markers work with
        // current leader laps.
        lap->SetLeaderLaps(m_table.GetLeaderLaps());
        row->SetLeaderLaps(m_table.GetLeaderLaps());
        m_table.RepositionAfterLap(row);
    }

    // Laps of several competitors, in the order of their times.
    struct Crossing {
        size_t competitor;
        // Seconds since the start of the race at which the line is crossed, not the duration of
        // the lap.
        double seconds;
    };
    // Sorts just the crossings of this call, so successive calls must themselves go forward in
    // time. The list can be written competitor by competitor within one call.
    void Race(std::vector<Crossing> crossings) {
        // A stable sort keeps crossings at the same time in the order written, which decides who
        // crosses first when two share a time.
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.seconds < b.seconds; });
        for (const Crossing& c : crossings) {
            Cross(c.competitor, c.seconds);
        }
    }

    // A null list gives an empty vector, just like a list without rows. Tests that care about the
    // distinction check the pointer itself.
    std::vector<uint32_t> Ids(const CResultTable::RowList* list) const {
        std::vector<uint32_t> ids;
        if (list != nullptr) {
            for (const CResultRow* row : *list) {
                ids.push_back(static_cast<uint32_t>(row->GetCompetitorId()));
            }
        }
        return ids;
    }

    // The setting is static and shared by every table in the process. Resetting it here, rather
    // than at the end of the test that sets it, also works when that test stops at a failed
    // ASSERT.
    void TearDown() override { CResultTable::SetBestSkipSecondTime(false); }

    std::array<CBaseCompetitor, 4> m_competitors;
    // A deque leaves its elements in place when it grows at the end, so references to earlier
    // passings stay valid while Cross adds more.
    std::deque<CBasePassing> m_passings;
    // The fixture owns this lap. All rows share it as their reference through a plain pointer.
    std::unique_ptr<CLapRow> m_start;
};

// Covers order, positions and differences in the overall and class lists after one race. The
// expected values follow from laps first and then the time of the last lap.
TEST_F(ResultTableRankingTest, LapsMoveRowsUpAndGapsFollow) {
    Start();
    // 1: three laps in 181 s; 2: three in 186 s; 3: two in 140 s; 4: two in 142 s.
    Race({{0, 61}, {0, 121}, {0, 181}, {1, 64}, {1, 125}, {1, 186}, {2, 70}, {2, 140},
          {3, 72}, {3, 142}});
    EXPECT_EQ(Ids(m_table.GetResultRows(CResultRow::kOverall)),
              (std::vector<uint32_t>{1, 2, 3, 4}));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Row(i)->GetPosition(CResultRow::kOverall), i + 1);
    }
    const int k = CResultRow::kOverall;
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(k), 0);
    EXPECT_EQ(Row(0)->GetDifferenceToLeader(k), 0);
    // Both have three laps, at 181 and 186 s, which leaves 5 s.
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(k), 5 * kSecond);
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(k), 5 * kSecond);
    // Competitor 3 has two laps against three, so the difference is one lap and carries no time.
    // Competitor 4 is then 2 s behind on the same lap, and its difference to the leader adds up to
    // one lap and 2 s.
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(k), kLap);
    EXPECT_EQ(Row(2)->GetDifferenceToLeader(k), kLap);
    EXPECT_EQ(Row(3)->GetDifferenceToAhead(k), 2 * kSecond);
    EXPECT_EQ(Row(3)->GetDifferenceToLeader(k), kLap + 2 * kSecond);
    EXPECT_EQ(Row(0)->GetDifferenceToBehind(k), 5 * kSecond);
    // The last row has nobody behind it and says so with a value of its own.
    EXPECT_EQ(Row(3)->GetDifferenceToBehind(k), CResultRow::kNoRowBehind);

    // Classes A (1, 3) and B (2, 4) have their own positions and gaps.
    EXPECT_EQ(Ids(m_table.GetClassRows(CResultRow::kClass, "A")),
              (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(Ids(m_table.GetClassRows(CResultRow::kClass, "B")),
              (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(Row(2)->GetPosition(CResultRow::kClass), 2u);
    // Within class A, competitor 3 follows 1 directly, three laps against two. In class B, 4
    // trails 2 by a lap as well, although overall it is 2 s behind 3.
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(CResultRow::kClass), kLap);
    EXPECT_EQ(Row(3)->GetDifferenceToAhead(CResultRow::kClass), kLap);
    EXPECT_EQ(m_table.GetClassNumbers().at("A"), 0u);
    EXPECT_EQ(m_table.GetClassNumbers().at("B"), 1u);

    // By best lap: 1 (60), 2 and 3 ... as driven.
    EXPECT_EQ(Row(0)->GetPosition(CResultRow::kOverallBestLap), 1u);
    EXPECT_EQ(m_table.GetLeader(), Row(0));
    EXPECT_EQ(m_table.GetLeaderLaps(), 3u);
    // Competitor 1 is the first to complete each of laps 1, 2 and 3, at 61, 121 and 181 s.
    EXPECT_EQ(Row(0)->GetLapsLed(), 3u);
}

TEST_F(ResultTableRankingTest, OneLapDownBehindOneLapDownIsTwoLapsToTheLeader) {
    Start(3);
    Race({{0, 61}, {0, 121}, {1, 64}, {2, 70}});
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{1, 2, 3}));
    // The leader has two laps, the others one, at 64 and 70 s. The third row adds its 6 s to the
    // lap of the row ahead.
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(0), kLap);
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(0), 6 * kSecond);
    EXPECT_EQ(Row(2)->GetDifferenceToLeader(0), kLap + 6 * kSecond);
    Race({{1, 125}});
    // Row 3 now trails row 2 by a lap and the leader by two.
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(0), kLap);
    Race({{0, 181}});
    // With three, two and one laps, each row is a lap behind the one ahead. The lap parts add up
    // to two for the last row, and the earlier 6 s drop out because a lap difference replaces the
    // time.
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(0), kLap);
    EXPECT_EQ(Row(2)->GetDifferenceToLeader(0), 2 * kLap);
}

TEST_F(ResultTableRankingTest, TheRowBehindKeepsItsTimeWhenItFallsOneLapBack) {
    Start(2);
    Race({{0, 61}, {1, 64}});
    EXPECT_EQ(Row(0)->GetDifferenceToBehind(0), 3 * kSecond);
    // The leader completes another lap: one lap to the row behind, which still shows the time
    // it had while on the same lap.
    Race({{0, 121}});
    // The two getters are not mirror images: the row behind already shows a lap, while the row
    // ahead still holds the last time.
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(0), kLap);
    EXPECT_EQ(Row(0)->GetDifferenceToBehind(0), 3 * kSecond);
}

// Also drives RepositionRow directly on a list made by hand, apart from the lists the table keeps.
TEST_F(ResultTableRankingTest, ALapMovesTheRowOnlyUpwardsAndMarksTheOthers) {
    Start();
    Race({{0, 61}, {1, 62}, {2, 63}, {3, 64}});
    ASSERT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{1, 2, 3, 4}));
    // The last one gets a second lap first and goes to the top in one step.
    Cross(3, 120);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{4, 1, 2, 3}));
    EXPECT_EQ(Row(3)->GetPosition(0), 1u);
    EXPECT_EQ(Row(3)->GetMarker(0), CResultRow::kMarkerGained);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Row(i)->GetPosition(0), i + 2);
        EXPECT_EQ(Row(i)->GetMarker(0), CResultRow::kMarkerLost);
    }
    EXPECT_EQ(m_table.GetLeader(), Row(3));
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(0), kLap);
    // RepositionRow on its own: the row ahead of the final place is returned; a row that
    // belongs lower is never moved down.
    CResultTable::RowList list = {Row(0), Row(1), Row(2), Row(3)};
    // The rows still carry the positions of the table's own list, 4, 1, 2, 3. They are renumbered
    // to match the hand-made list before RepositionRow works on it.
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->SetPosition(0, static_cast<uint16_t>(i + 1), false, false);
    }
    // Row 1 stands at the top although row 4 has two laps to its one. It stays there until row 4
    // itself is moved on the next call.
    EXPECT_EQ(m_table.RepositionRow(Row(0), list, 0, false, &CResultTable::CompareRaceOrder), 0u);
    EXPECT_EQ(list[0], Row(0));
    EXPECT_EQ(m_table.RepositionRow(Row(3), list, 0, false, &CResultTable::CompareRaceOrder), 0u);
    EXPECT_EQ(list[0], Row(3));
    EXPECT_EQ(list[1], Row(0));
}

TEST_F(ResultTableRankingTest, EqualLapsAndTimeGoByStartPositionThenId) {
    m_competitors[0].SetStartPosition(2);
    m_competitors[1].SetStartPosition(1);
    Start(2);
    Race({{0, 61}, {1, 61.5}});
    Race({{0, 121}, {1, 121}});
    // Both: two laps at 121 s (the first crossing does not count for the time).
    ASSERT_EQ(Row(0)->GetLaps(), Row(1)->GetLaps());
    ASSERT_EQ(Row(0)->GetElapsedTime(), Row(1)->GetElapsedTime());
    // A full sort is needed to see the tie broken by the current competitor data. Equal on two
    // laps and 121 s, competitor 2 comes first with start position 1 against 2.
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{2, 1}));
    // Now both have start position 2, and the lower id decides.
    m_competitors[1].SetStartPosition(2);
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{1, 2}));
    EXPECT_LT(CResultTable::CompareRaceOrder(*Row(0), *Row(1)), 0);
    EXPECT_GT(CResultTable::CompareRaceOrder(*Row(1), *Row(0)), 0);
    // A row compared with itself gives a negative answer, not 0, so a zero cannot serve as a sign
    // of the same row.
    EXPECT_LT(CResultTable::CompareRaceOrder(*Row(0), *Row(0)), 0);
}

// Best laps are 57.5 s for competitor 1, 60 s for 2 and 60.5 s for 3. Status 5 keeps 1 on top of
// the best-lap order while it is last in the race.
TEST_F(ResultTableRankingTest, StatusFiveIsLastInTheRaceButRanksByBestLap) {
    Start(3);
    Race({{0, 58}, {1, 61}, {2, 62}, {1, 121}, {2, 123}});
    m_competitors[0].SetStatus(5);
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(Ids(m_table.GetResultRows(1)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Row(0)->GetPosition(0), 3u);
    EXPECT_EQ(Row(0)->GetPosition(1), 1u);
    // Statuses 4, 6 and 7 leave the best-lap order too, the lower status first.
    m_competitors[0].SetStatus(6);
    // Without a status, competitor 2 would lead the race with two laps in 121 s against 123 s for
    // 3. Status 4 puts it behind 3 but ahead of 1, which has status 6.
    m_competitors[1].SetStatus(4);
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(1)), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(ResultTableRankingTest, BestSkipSecondTimeOrdersEqualBestLapsByTheirTimeOfDay) {
    Start(2);
    // 1: 60 then 65 (best at 60.5 s); 2: 62 then 60 (best at 123 s, second best 62).
    Race({{0, 60.5}, {0, 125.5}, {1, 63}, {1, 123}});
    ASSERT_EQ(Row(0)->GetBestLap(), Row(1)->GetBestLap());
    // Both best laps are 60 s, so the default order looks at the second best: 62 s for competitor
    // 2 beats 65 s for 1. With the setting on, the earlier best lap wins, at 60.5 s against 123 s.
    ASSERT_LT(Row(1)->GetSecondBestLap(), Row(0)->GetSecondBestLap());
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(1)), (std::vector<uint32_t>{2, 1}));
    CResultTable::SetBestSkipSecondTime(true);
    m_table.RebuildLists();
    EXPECT_EQ(Ids(m_table.GetResultRows(1)), (std::vector<uint32_t>{1, 2}));
    // Equal best laps differ by 0, whichever rule ordered them. The full pass below has to agree
    // with what RebuildLists left.
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(1), 0);
    m_table.UpdateAllGaps();
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(1), 0);
    EXPECT_EQ(Row(0)->GetDifferenceToBehind(1), 0);
}

// The top of the best-lap list changes here without a change of race leader, so differences in
// that list must be renewed on their own account.
TEST_F(ResultTableRankingTest, ARowThatTakesTheTopOfTheBestLapOrderGivesTheGapsBelowIt) {
    Start(2);
    // 1 leads the race on 60 and 61 s laps; 2 drives 62 and then 59 s and takes the top of the
    // best-lap order from 1, which had been 2 s faster until then.
    Race({{0, 60.5}, {0, 121.5}, {1, 63}, {1, 122}});
    const int k = CResultRow::kOverallBestLap;
    ASSERT_EQ(Ids(m_table.GetResultRows(k)), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(k), 0);
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(k), 0);
    // Best laps are now 59 s for competitor 2 and 60 s for 1. The row that was pushed down needs a
    // fresh difference although it did not cross the line.
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(k), kSecond);
    EXPECT_EQ(Row(0)->GetDifferenceToLeader(k), kSecond);
    // A full pass over the list finds the same.
    m_table.UpdateAllGaps();
    EXPECT_EQ(Row(0)->GetDifferenceToLeader(k), kSecond);
    EXPECT_EQ(Ids(m_table.GetResultRows(CResultRow::kOverall)), (std::vector<uint32_t>{1, 2}));
}

TEST_F(ResultTableRankingTest, InPracticeANewFastestLapGivesEveryRowBelowItsGapToTheTop) {
    m_table.SetType(CBaseRun::kTypePractice);
    Start(4);
    // Best laps 60 s (1), 62 s (2), 61 s (3) and 63 s (4); then 4 drives 58.5 s. Nobody leads a
    // race here, yet 4 takes the top of the best-lap order, of class B's and of the lap count.
    Race({{0, 60.5}, {1, 63}, {2, 62.5}, {3, 65}});
    const int k = CResultRow::kOverallBestLap;
    ASSERT_EQ(Ids(m_table.GetResultRows(k)), (std::vector<uint32_t>{1, 3, 2, 4}));
    ASSERT_EQ(Row(3)->GetDifferenceToLeader(k), 3 * kSecond);
    Cross(3, 123.5);
    // Competitor 4 crossed at 65 s and 123.5 s, which makes a lap of 58.5 s.
    ASSERT_EQ(Row(3)->GetBestLap(), 58'500'000);
    ASSERT_EQ(Ids(m_table.GetResultRows(k)), (std::vector<uint32_t>{4, 1, 3, 2}));
    EXPECT_EQ(Row(3)->GetDifferenceToAhead(k), 0);
    EXPECT_EQ(Row(3)->GetDifferenceToLeader(k), 0);
    // Best laps in order are 58.5, 60, 61 and 62 s. The steps of 1.5, 1 and 1 s add up to 1.5, 2.5
    // and 3.5 s to the top, and every row below the new first one has to receive its sum.
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(k), 1'500'000);
    EXPECT_EQ(Row(0)->GetDifferenceToLeader(k), 1'500'000);
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(k), kSecond);
    EXPECT_EQ(Row(2)->GetDifferenceToLeader(k), 2'500'000);
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(k), kSecond);
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(k), 3'500'000);
    // Class B: 4 ahead of 2 by 3.5 s.
    const int kc = CResultRow::kClassBestLap;
    EXPECT_EQ(Row(3)->GetDifferenceToLeader(kc), 0);
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(kc), 3'500'000);
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(kc), 3'500'000);
    // The lap count: 4 is a lap up on 1 (60.5 s), 3 (62.5 s) and 2 (63 s).
    const int kr = CResultRow::kOverall;
    // The overall list counts laps in practice too, so two laps put competitor 4 first, and the
    // others follow by the time of their single lap.
    ASSERT_EQ(Ids(m_table.GetResultRows(kr)), (std::vector<uint32_t>{4, 1, 3, 2}));
    EXPECT_EQ(Row(3)->GetDifferenceToLeader(kr), 0);
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(kr), kLap);
    EXPECT_EQ(Row(0)->GetDifferenceToLeader(kr), kLap);
    EXPECT_EQ(Row(2)->GetDifferenceToAhead(kr), 2 * kSecond);
    EXPECT_EQ(Row(2)->GetDifferenceToLeader(kr), kLap + 2 * kSecond);
    EXPECT_EQ(Row(1)->GetDifferenceToAhead(kr), 500'000);
    EXPECT_EQ(Row(1)->GetDifferenceToLeader(kr), kLap + 2'500'000);
}

// The first argument is the row ahead, the second the row behind. The order matters, as swapping
// them can turn a lap difference into kNoTime.
TEST_F(ResultTableRankingTest, DifferenceFunctions) {
    Start(4);
    Race({{0, 60}, {1, 61}, {2, 62}, {0, 120}, {1, 122}, {0, 180}});
    // 1: 3 laps; 2: 2 laps; 3: 1 lap; 4: none.
    EXPECT_EQ(CResultTable::RaceDifference(*Row(0), *Row(2)), 2 * kLap);
    EXPECT_EQ(CResultTable::LapPart(CResultTable::RaceDifference(*Row(0), *Row(2))), 2u);
    // The row behind has more laps: no difference rather than a negative lap count.
    EXPECT_EQ(CResultTable::RaceDifference(*Row(2), *Row(0)), kNoTime);
    // Best laps are 59.5 s and 60 s, so the difference is 0.5 s. Competitor 1 set its best on lap
    // 1, counted from its crossing at 0.5 s.
    EXPECT_EQ(CResultTable::BestLapDifference(*Row(0), *Row(1)),
              Row(1)->GetBestLap() - Row(0)->GetBestLap());
    // No best lap or no time.
    EXPECT_EQ(CResultTable::BestLapDifference(*Row(0), *Row(3)), kNoTime);
    // These statuses take away both differences, and for the best lap even when the row concerned
    // is the one ahead. Status 5 thus ranks by best lap and still shows no difference there.
    for (uint8_t status : {4, 5, 7}) {
        m_competitors[1].SetStatus(status);
        // The cast to int makes the message print a number; a uint8_t would come out as a
        // character.
        EXPECT_EQ(CResultTable::RaceDifference(*Row(0), *Row(1)), kNoTime) << int(status);
        EXPECT_EQ(CResultTable::BestLapDifference(*Row(1), *Row(0)), kNoTime) << int(status);
    }
    // Status 6 ranks a row last, yet its race difference is still worked out: three laps against
    // two gives one lap.
    m_competitors[1].SetStatus(6);
    EXPECT_EQ(CResultTable::RaceDifference(*Row(0), *Row(1)), kLap);
}

TEST_F(ResultTableRankingTest, ListsAndPositionsOutOfRange) {
    Start(2);
    // Positions count from 1, so with two rows only 1 and 2 find one.
    EXPECT_EQ(m_table.GetRowAtPosition(0, 0), nullptr);
    EXPECT_EQ(m_table.GetRowAtPosition(0, 3), nullptr);
    EXPECT_EQ(m_table.GetRowAtPosition(0, -1), nullptr);
    // Kinds 2 and 3 are class kinds and have no list over the whole field, so asking for one
    // without a class gives null.
    EXPECT_EQ(m_table.GetRowAtPosition(2, 1), nullptr);
    EXPECT_NE(m_table.GetRowAtPosition(1, 2), nullptr);
    EXPECT_EQ(m_table.GetResultRows(3), nullptr);
    // An unknown class gives null, whereas a class whose last row was removed keeps an empty list,
    // as seen further down.
    EXPECT_EQ(m_table.GetClassRows(2, "none"), nullptr);
    // The class map comes back by reference and cannot be null, so a kind out of range falls back
    // to the class best-lap map.
    EXPECT_EQ(&m_table.GetClassMap(5), &m_table.GetClassMap(CResultRow::kClassBestLap));
    // A run without a track: no timelines or sections for the rows, and the run model's own
    // timeline lookup stays reachable beside the rows' one.
    EXPECT_EQ(m_table.GetTimelineCount(), 0u);
    EXPECT_EQ(m_table.GetSectionCount(), 0u);
    EXPECT_EQ(m_table.GetSectionAt(0), nullptr);
    EXPECT_EQ(m_table.FindTrackTimeline(257), nullptr);
    EXPECT_EQ(m_table.FindTimeline(257), nullptr);
    EXPECT_EQ(m_table.GetFirstPitOrder(), 255);
    EXPECT_FALSE(m_table.CountsSectionTimesUnderRed());

    // A deleted competitor's row is in no list.
    m_competitors[2].SetHidden(1);
    // The competitor is hidden before its row is made. The row exists and a second CreateRow
    // returns it again, but the lists stay at two rows.
    CResultRow* row = m_table.CreateRow(&m_competitors[2]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m_table.GetResultRows(0)->size(), 2u);
    EXPECT_EQ(m_table.CreateRow(&m_competitors[2]), row);
    // Removing takes a row out of every list.
    auto removed = m_table.RemoveRow(&m_competitors[0]);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Ids(m_table.GetResultRows(1)), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(m_table.GetClassRows(2, "A")->empty());
    EXPECT_EQ(m_table.FindRow(1), nullptr);
}

// Follows the history of leaders and the markers for lapped rows, both of which depend on the
// leader laps stamped by Cross.
TEST_F(ResultTableRankingTest, LeaderHistoryAndLappedMarkers) {
    Start(4);
    Race({{0, 60}, {1, 61}, {2, 62}, {3, 63}});
    // Crossing the line on lap 0 leaves no entry; the history begins with the first completed lap.
    ASSERT_EQ(m_table.GetLeaderHistory().size(), 1u);
    EXPECT_EQ(m_table.GetLeaderHistory()[0].row, Row(0));
    EXPECT_EQ(m_table.GetLeaderHistory()[0].laps, 1u);
    // 2 takes the lead; 3 stays on the lead lap minus one, 4 falls back.
    Race({{1, 118}, {0, 121}, {2, 124}, {1, 176}, {1, 234}});
    ASSERT_EQ(m_table.GetLeader(), Row(1));
    ASSERT_EQ(m_table.GetLeaderHistory().size(), 2u);
    EXPECT_EQ(m_table.GetLeaderHistory()[1].row, Row(1));
    // The entry keeps the lap on which the lead was taken. Competitor 2 has since completed four
    // laps without adding another entry.
    EXPECT_EQ(m_table.GetLeaderHistory()[1].laps, 2u);
    EXPECT_EQ(m_table.GetLeaderLaps(), 4u);
    // Leader laps at the last passing: 1 -> 2 (2 down), 3 -> 2 (2 down), 4 -> 1 (3 down).
    for (int kind = 0; kind < CResultRow::kKinds; ++kind) {
        // Competitor 1 has two laps against the leader's four, and competitor 4 one. The marker is
        // the same in every kind of list.
        EXPECT_EQ(Row(0)->GetMarker(kind), CResultRow::kMarkerTwoLapsDown);
        EXPECT_EQ(Row(3)->GetMarker(kind), CResultRow::kMarkerLapsDown);
    }
    Race({{0, 240}});
    // Competitor 1 last crossed at 240 s, with the leader on four laps. The leader's fifth lap at
    // 292 s is what makes the marker expire.
    Race({{1, 292}});
    EXPECT_TRUE(Row(0)->IsMarkerExpired());
}

TEST_F(ResultTableRankingTest, RecalculatingMovesRowsWithoutGapsOrChangedRows) {
    Start(2);
    // Start has already filled both collections. They are emptied here so that whatever turns up
    // afterwards comes from the laps driven while recalculating.
    m_table.ClearChangedRows();
    m_table.ClearRowsWithNewGaps();
    m_table.SetRecalculating(true);
    Race({{1, 61}, {0, 62}});
    EXPECT_TRUE(m_table.GetChangedRows().empty());
    EXPECT_TRUE(m_table.GetRowsWithNewGaps().empty());
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{2, 1}));
    m_table.SetRecalculating(false);
    // The laps moved the rows without touching the differences, so a full pass must follow the
    // recalculation. It finds 62 s against 61 s.
    m_table.UpdateAllGaps();
    EXPECT_EQ(Row(0)->GetDifferenceToAhead(0), kSecond);
    EXPECT_FALSE(m_table.GetRowsWithNewGaps().empty());
}

TEST_F(ResultTableRankingTest, ScheduleRecalculationCountsDownFromTwo) {
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 0);
    m_table.ScheduleRecalculation();
    EXPECT_EQ(m_table.GetForcedRecalculationCountdown(), 2);
}

// ---------------------------------------------------------------------------------------------
// Classification

struct LapsRuleCase {
    uint8_t type;
    // The unit depends on the type: a position, a percentage, a number of laps or a distance in
    // laps to the leader.
    double value;
    std::vector<bool> classified;  // competitors 1, 2, 3 with 10, 9 and 8 laps
    // May hold @POS and @LAPS, which the test replaces by the labels of the current language when
    // it runs.
    const char* text;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ClassifyByLapsTest : public ResultTableRankingTest,
                           public ::testing::WithParamInterface<LapsRuleCase> {};

TEST_P(ClassifyByLapsTest, ClassifiesByTheLeadersLaps) {
    const LapsRuleCase& c = GetParam();
    Start(3);
    std::vector<Crossing> crossings;
    for (size_t i = 0; i < 3; ++i) {
        // Competitor 1 drives 10 laps, 2 drives 9 and 3 drives 8, each i seconds after competitor
        // 1. The crossings are gathered by competitor, and Race puts them in order of time.
        for (size_t lap = 1; lap <= 10 - i; ++lap) {
            crossings.push_back({i, 60.0 * static_cast<double>(lap) + static_cast<double>(i)});
        }
    }
    Race(crossings);
    ASSERT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{1, 2, 3}));
    m_table.SetQualificationType(c.type);
    m_table.SetQualificationValue(c.value);
    m_table.Classify();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Row(i)->IsClassified(), c.classified[i]) << int(c.type) << " row " << i;
    }
    std::string text = c.text;
    // Replaces the first occurrence of a token and leaves a text without it unchanged.
    const auto put = [&text](const std::string& token, const std::string& key) {
        const size_t at = text.find(token);
        if (at != std::string::npos) {
            text.replace(at, token.size(), CLanguages::CurrentText(key));
        }
    };
    put("@POS", "lgLabel_From_Pos");
    put("@LAPS", "lgHeader_Laps");
    EXPECT_EQ(m_table.GetClassificationText(), text);
    EXPECT_EQ(m_table.GetNotClassifiedLabel(), CLanguages::CurrentText("lgLabel_NotClassified"));
    // The store's own label, when it has one.
    m_table.SetClassifiedTextSetting("DNQ");
    // The label is worked out by Classify, so a new setting is followed by another run. The
    // store's text is itself looked up as a language key.
    m_table.Classify();
    EXPECT_EQ(m_table.GetNotClassifiedLabel(), CLanguages::CurrentText("DNQ"));
}

// The leader has 10 laps. 75% is 7.5 and rounds up to 8, 95% is 9.5 and rounds down to 9, and a
// distance of 2 laps asks for 8. For the position rule, 3 is the first place that is not
// classified.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyByLapsTest,
    ::testing::Values(
        LapsRuleCase{CBaseRun::kQualificationMaxPosition, 3, {true, true, false},
                     "@POS 3"},
        LapsRuleCase{CBaseRun::kQualificationMinLeaderLapsUp, 90, {true, true, false},
                     "90% = 9 @LAPS"},
        // 100 % would ask for the leader's own laps: one fewer.
        LapsRuleCase{CBaseRun::kQualificationMinLeaderLapsUp, 100, {true, true, false},
                     "100% = 9 @LAPS"},
        LapsRuleCase{CBaseRun::kQualificationMinLeaderLapsUp, 75, {true, true, true},
                     "75% = 8 @LAPS"},
        LapsRuleCase{CBaseRun::kQualificationMinLeaderLapsDown, 95, {true, true, false},
                     "95% = 9 @LAPS"},
        LapsRuleCase{CBaseRun::kQualificationMinLaps, 10, {true, false, false},
                     "10 @LAPS"},
        LapsRuleCase{CBaseRun::kQualificationDiffLeaderLaps, 2, {true, true, true},
                     "8 @LAPS"},
        LapsRuleCase{CBaseRun::kQualificationNone, 0, {true, true, true}, ""}));

TEST_F(ResultTableRankingTest, ClassifiesByAPercentageOfTheBestLap) {
    m_table.SetType(CBaseRun::kTypeQualifying);
    Start(4);
    // Best laps 1:00.000, 1:04.200 and 1:04.201; the fourth sets none.
    Race({{0, 60.5}, {1, 65.2}, {2, 65.701}});
    ASSERT_EQ(Row(1)->GetBestLap(), 64'200'000);
    ASSERT_EQ(Row(2)->GetBestLap(), 64'201'000);
    m_table.SetQualificationType(CBaseRun::kQualificationMaxBestLapTime);
    m_table.SetQualificationValue(107);
    m_table.Classify();
    // 107% of 60 s is exactly 64.2 s. The limit is inclusive, so competitor 2 is in and 3 is out
    // by a millisecond.
    EXPECT_EQ(m_table.GetClassificationThreshold(), 64'200'000);
    EXPECT_TRUE(Row(0)->IsClassified());
    EXPECT_TRUE(Row(1)->IsClassified());
    EXPECT_FALSE(Row(2)->IsClassified());
    EXPECT_FALSE(Row(3)->IsClassified());
    EXPECT_EQ(m_table.GetClassificationText(), "107% = 1:04.200");

    // A fixed limit.
    m_table.SetQualificationType(CBaseRun::kQualificationMinLapTime);
    // For this type the value is a lap time in microseconds, again inclusive. A row without a best
    // lap fails it.
    m_table.SetQualificationValue(64'201'000);
    m_table.Classify();
    EXPECT_TRUE(Row(2)->IsClassified());
    EXPECT_FALSE(Row(3)->IsClassified());
    EXPECT_EQ(m_table.GetClassificationText(), "1:04.201");

    // 107 % of the average of the top 3.
    m_table.SetQualificationType(CBaseRun::kQualificationMaxAverageBestLapTime);
    // The value packs two numbers: 3107 is the top 3 in the thousands and 107 percent in the rest.
    m_table.SetQualificationValue(3107);
    m_table.Classify();
    const int64_t average = (60'000'000 + 64'200'000 + 64'201'000) / 3;
    // Whole-number division comes first, and the order matters. The average of 62,800,333 becomes
    // 628,003 and then 67,196,321, shown as 1:07.196; multiplying first would give 67,196,356.
    EXPECT_EQ(m_table.GetClassificationThreshold(), average / 100 * 107);
    EXPECT_TRUE(Row(2)->IsClassified());
    EXPECT_EQ(m_table.GetClassificationText(),
              "107% " + CLanguages::CurrentText("lgLabel_Top_X") + " 3 = 1:07.196");
}

TEST_F(ResultTableRankingTest, OutOfRankingRowsAtTheBottomAreNeverClassified) {
    Start(4);
    Race({{0, 60}, {1, 61}, {2, 62}, {3, 63}});
    m_competitors[1].SetStatus(6);
    m_competitors[2].SetStatus(4);
    m_competitors[3].SetStatus(6);
    m_table.RebuildLists();
    m_table.SetQualificationType(CBaseRun::kQualificationNone);
    m_table.Classify();
    // Status 4 goes before status 6, and the two rows with status 6 keep their race order, 61 s
    // before 63 s.
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{1, 3, 2, 4}));
    EXPECT_TRUE(Row(0)->IsClassified());
    // Even the type that sets no condition leaves out the rows whose status ranks them last.
    EXPECT_FALSE(Row(1)->IsClassified());
    EXPECT_FALSE(Row(2)->IsClassified());
    EXPECT_FALSE(Row(3)->IsClassified());
}

TEST_F(ResultTableRankingTest, AnEmptyListKeepsTheClassification) {
    m_table.SetQualificationType(CBaseRun::kQualificationMinLaps);
    m_table.SetQualificationValue(5);
    // No row was created, so Classify returns with its texts untouched, although the rule would
    // otherwise describe five laps.
    m_table.Classify();
    EXPECT_EQ(m_table.GetClassificationText(), "");
    EXPECT_EQ(m_table.GetNotClassifiedLabel(), "");
}

// ---------------------------------------------------------------------------------------------
// Correction positions

TEST_F(ResultTableRankingTest, CorrectionPositionsOnlyOnceStoppedWithTheFlag) {
    Start(4);
    Race({{0, 60}, {1, 61}, {2, 62}, {3, 63}});
    m_competitors[3].SetCorrectionPosition(1);
    m_competitors[0].SetCorrectionPosition(9);  // beyond the end: appended
    std::vector<const CBaseCompetitor*> all;
    for (const auto& competitor : m_competitors) {
        all.push_back(&competitor);
    }
    const std::vector<uint32_t> before = {1, 2, 3, 4};
    // Running, or stopped without the flag: nothing moves.
    m_table.ApplyCorrectionPositions(all);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), before);
    // Three states must leave the order alone: started, no flag at all, and started together with
    // stopped.
    m_table.SetFlags(0);
    m_table.ApplyCorrectionPositions(all);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), before);
    m_table.SetFlags(CBaseRun::kFlagStarted | CBaseRun::kFlagStopped);
    m_table.ApplyCorrectionPositions(all);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), before);

    // Stopped set and started clear is the one combination here that applies the corrections.
    // Competitor 4 goes to the top, 1 to the end, and 2 and 3 close up between them.
    m_table.SetFlags(CBaseRun::kFlagStopped);
    m_table.ApplyCorrectionPositions(all);
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{4, 2, 3, 1}));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_table.GetRowAtPosition(0, static_cast<int>(i + 1))->GetPosition(0), i + 1);
    }
    // Class lists follow: A = 3, 1; B = 4, 2.
    EXPECT_EQ(Ids(m_table.GetClassRows(CResultRow::kClass, "A")), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(Ids(m_table.GetClassRows(CResultRow::kClass, "B")), (std::vector<uint32_t>{4, 2}));
    EXPECT_EQ(Row(2)->GetPosition(CResultRow::kClass), 1u);
}

TEST_F(ResultTableRankingTest, ACompetitorWithoutRowIsSkippedAndTheOthersArePlaced) {
    Start(3);
    Race({{0, 60}, {1, 61}, {2, 62}});
    CBaseCompetitor stranger;
    stranger.SetId(77);
    stranger.SetCorrectionPosition(1);
    m_competitors[2].SetCorrectionPosition(1);
    m_table.SetFlags(CBaseRun::kFlagStopped);
    // The competitor without a row comes first and asks for the same place, so the pass has to go
    // on beyond it for competitor 3 to be placed.
    m_table.ApplyCorrectionPositions({&stranger, &m_competitors[2]});
    EXPECT_EQ(Ids(m_table.GetResultRows(0)), (std::vector<uint32_t>{3, 1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Points

std::vector<uint8_t> Bytes(const std::string& text) {
    // Copies the characters alone, without a terminating zero.
    return std::vector<uint8_t>(text.begin(), text.end());
}

constexpr const char* kScheme =
    "<POINTS name=\"Club\">\n"
    "  <POS pos=\"1\" points=\"25\"/>\n"
    "  <POS pos=\"2\" points=\"18\"/>\n"
    "  <POS pos=\"3\" points=\"15\"/>\n"
    "  <POS pos=\"4\" points=\"12\"/>\n"
    "</POINTS>\n";

TEST_F(ResultTableRankingTest, PointsByClassListsOnlyWhereTheStoredPointsDiffer) {
    Start(4);
    Race({{0, 60}, {1, 61}, {2, 62}, {3, 63}});
    // A block is named after the class its scheme applies to and takes effect with
    // LoadPointsSchemes. A block that does not parse is left out without stopping the others.
    m_table.SetDataBlock("A", Bytes(kScheme));
    m_table.SetDataBlock("bad", Bytes("no scheme at all"));
    m_table.LoadPointsSchemes();
    ASSERT_EQ(m_table.GetPointsSchemes().size(), 1u);
    ASSERT_EQ(m_table.GetPointsSchemes().count("A"), 1u);

    // Class A holds competitors 1 and 3: places 1 and 2 of the class.
    auto awards = m_table.PointsToAward();
    ASSERT_EQ(awards.size(), 2u);
    EXPECT_EQ(awards[0].competitor, &m_competitors[0]);
    EXPECT_EQ(awards[0].points, 25.0);
    EXPECT_EQ(awards[1].competitor, &m_competitors[2]);
    // Competitor 3 is third overall but second in class A, and so gets 18 points rather than 15.
    EXPECT_EQ(awards[1].points, 18.0);

    // Stored points equal to the award are not written again, whatever the correction.
    m_competitors[0].SetPoints(25.0);
    m_competitors[2].SetPoints(18.0);
    // The comparison looks at the stored points alone. Were the correction counted, 18 - 3 would
    // differ from the award and be listed again.
    m_competitors[2].SetCorrectionPoints(-3.0);
    EXPECT_TRUE(m_table.PointsToAward().empty());

    // One scheme for both classes: places 1 to 4 over the race order.
    m_table.SetDataBlock("A\tB", Bytes(kScheme));
    m_table.LoadPointsSchemes();
    awards = m_table.PointsToAward();
    // Under "A" nothing is due; under "A\tB" competitor 1 has its 25 already.
    ASSERT_EQ(awards.size(), 3u);
    EXPECT_EQ(awards[0].competitor, &m_competitors[1]);
    EXPECT_EQ(awards[0].points, 18.0);
    // Competitor 3 has 18 points stored from its class place, but is third among both classes, so
    // the joint scheme lists it with 15.
    EXPECT_EQ(awards[1].competitor, &m_competitors[2]);
    EXPECT_EQ(awards[1].points, 15.0);
    EXPECT_EQ(awards[2].competitor, &m_competitors[3]);
    EXPECT_EQ(awards[2].points, 12.0);
}

TEST_F(ResultTableRankingTest, NoPointsWhileTheRunIsNotRunning) {
    Start(2);
    Race({{0, 60}, {1, 61}});
    m_table.SetDataBlock("A", Bytes(kScheme));
    m_table.LoadPointsSchemes();
    // Shows first that points are due while the run is on, so that the empty list afterwards is
    // down to the flags.
    EXPECT_FALSE(m_table.PointsToAward().empty());
    m_table.SetFlags(CBaseRun::kFlagStopped);
    EXPECT_TRUE(m_table.PointsToAward().empty());
}

}  // namespace
