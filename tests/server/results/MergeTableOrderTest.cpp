// The merge calculation's list steps on small rows: joining a competitor's results, reducing
// them with the merge methods, ranking with the tie solvers, resetting out results and gaps.
#include "server/results/MergeTable.h"

#include "tests/server/results/MergeRowsKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace merge_kit;
using namespace MergeCellFields;

// The kit's Result defaults to source 0x40000001, the same id as kRun1, so a row written without a
// source counts as a result of this run.
constexpr uint32_t kRun1 = 0x40000001;
constexpr uint32_t kRun2 = 0x40000002;
constexpr uint32_t kRun3 = 0x40000003;
constexpr uint32_t kRun4 = 0x40000004;
constexpr uint32_t kRun5 = 0x40000005;
constexpr uint8_t kBestTime = CMergeTable::kTypeBestTime;
constexpr uint8_t kRace = CMergeTable::kTypeRace;
constexpr uint8_t kPoints = CMergeTable::kTypePoints;
// Passed as the best x argument of ApplyMethod when the number of counted results is not limited;
// a small number such as 2 restricts the reduction to that many results.
constexpr uint16_t kAll = MergeCollector::kNoLimit;
// Gap expected for a row with fewer laps than the row it is compared with. In the microsecond
// units of kSecond, 1 << 48 is about 281 million seconds, so it cannot be mistaken for a real time
// gap.
constexpr int64_t kLapGap = int64_t{1} << 48;

// The rows of one source per competitor, joined by registration.
MergeRowList Joined(MergeRowList rows) {
    // MergeDuplicates returns false when the field joins nothing, so a wrong field name fails here
    // and not in a later, less clear expectation. The rows are owned by unique pointers, so
    // callers move their list in and assign the result back.
    EXPECT_TRUE(CMergeTable::MergeDuplicates("registration", rows));
    return rows;
}

// Rows 1 and 3 share R-1, so the later one gives up its cell to the earlier one: row 0 holds kRun1
// then kRun2, in the order the rows were collected. Its total is 25 + 15 = 40. R-2 stays alone,
// and its 18 is the copy of the first cell that Row put into the total.
TEST(MergeTableOrderTest, TwoRunsOfOneCompetitorBecomeOneRowWithTheSumOfPoints) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 25}}, 0, "R-1"));
    rows.push_back(Row(2, {{.source = kRun1, .points = 18}}, 0, "R-2"));
    rows.push_back(Row(1, {{.source = kRun2, .points = 15}}, 0, "R-1"));
    rows = Joined(std::move(rows));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0]->GetCells().GetCount(), 2u);
    EXPECT_EQ(SourceId(Cell(rows, 0, 1)), kRun2);
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodSum, rows, kAll, true, false);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 40.0);
    // One cell: left as collected.
    EXPECT_DOUBLE_EQ(Points(Total(rows, 1)), 18.0);
}

// The out row comes first here, so the join has to replace its status 6 with the 0 of the later
// row. Its cell stays in the row but loses its 3 laps, 200 s and best lap of 60 s, so none of them
// can enter a total; the classified cell keeps its 10 laps.
TEST(MergeTableOrderTest, NotStartedInOneRunAndClassifiedInTheOtherEndsClassified) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .laps = 3, .elapsed = 200 * kSecond, .best = 60 * kSecond}}, 6));
    rows.push_back(Row(1, {{.source = kRun2, .laps = 10, .elapsed = 650 * kSecond}}, 0));
    rows = Joined(std::move(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->GetStatus(), 0);
    const CBaseMergeCell& first = Cell(rows, 0, 0);
    EXPECT_EQ(Laps(first), 0);
    EXPECT_EQ(ElapsedTime(first), kNoTime);
    EXPECT_EQ(BestLap(first), kNoTime);
    EXPECT_EQ(Laps(Cell(rows, 0, 1)), 10);
}

// Status 2 counts as classified and 4 as out, so the order is the reverse of the test above: the
// first status survives, and this time the cell being joined is the one that is emptied. The 10
// laps already in the row are untouched.
TEST(MergeTableOrderTest, ClassifiedFirstThenOutInOneRunKeepsTheStatusAndResetsTheOutCell) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .laps = 10, .elapsed = 600 * kSecond}}, 2));
    rows.push_back(Row(1, {{.source = kRun2, .laps = 4, .elapsed = 250 * kSecond}}, 4));
    rows = Joined(std::move(rows));
    EXPECT_EQ(rows[0]->GetStatus(), 2);
    EXPECT_EQ(Laps(Cell(rows, 0, 0)), 10);
    EXPECT_EQ(Laps(Cell(rows, 0, 1)), 0);
}

// Both rows agree in competitor id and registration, so only the field name can keep them apart.
// The false return tells the caller that no join took place, and the list must still have both
// rows.
TEST(MergeTableOrderTest, NoOrUnknownDuplicateFieldJoinsNothing) {
    for (const char* field : {"", "team"}) {
        MergeRowList rows;
        rows.push_back(Row(1, {{.source = kRun1}}, 0, "R-1"));
        rows.push_back(Row(1, {{.source = kRun2}}, 0, "R-1"));
        EXPECT_FALSE(CMergeTable::MergeDuplicates(field, rows)) << field;
        EXPECT_EQ(rows.size(), 2u) << field;
    }
}

// When no source has a classified status the joined row keeps the first one, 4. On laps alone this
// competitor would win with 9 + 8 = 17 against 2, so the ranking has to look at the status first.
// ResetOutRows then empties the total as well as both cells.
TEST(MergeTableOrderTest, OutInEverySourceRanksLastAndIsReset) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .laps = 9, .elapsed = 500 * kSecond}}, 4));
    rows.push_back(Row(1, {{.source = kRun2, .laps = 8, .elapsed = 480 * kSecond}}, 5));
    rows.push_back(Row(2, {{.source = kRun1, .laps = 2, .elapsed = 900 * kSecond}}, 0));
    rows = Joined(std::move(rows));
    CMergeTable::ApplyMethod(kRace, CMergeTable::kMethodSum, rows, kAll, true, true);
    CMergeTable::SortRows(kRace, true, rows, 0, {kRun1, kRun2});
    CMergeTable::ResetOutRows(rows);
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(rows[1]->GetStatus(), 4);
    EXPECT_EQ(Laps(Total(rows, 1)), 0);
    EXPECT_EQ(ElapsedTime(Total(rows, 1)), kNoTime);
    EXPECT_EQ(Laps(Cell(rows, 1, 0)), 0);
    EXPECT_EQ(Laps(Cell(rows, 1, 1)), 0);
    // Row filled these positions with the default 0xFFFF, so 1 and 2 can only come from the
    // calculation. An out row is numbered like the others.
    EXPECT_EQ(RowPosition(*rows[0]), 1);
    EXPECT_EQ(RowPosition(*rows[1]), 2);
}

// In a race status 0 comes before 5, and 5 before 6, whatever the laps: one lap with status 0
// beats ten laps with status 5. For best times status 5 competes with its lap, so 59 s is ahead of
// the 60 s of the status 0 row, while status 6 stays last.
TEST(MergeTableOrderTest, OutRowsRankByStatusAndBestTimeCountsStatusFiveAsClassified) {
    MergeRowList race;
    race.push_back(Row(1, {{.laps = 10, .elapsed = kSecond}}, 6));
    race.push_back(Row(2, {{.laps = 10, .elapsed = kSecond}}, 5));
    race.push_back(Row(3, {{.laps = 1, .elapsed = kSecond}}, 0));
    CMergeTable::SortRows(kRace, true, race, 0, {});
    EXPECT_EQ(Order(race), (std::vector<uint32_t>{3, 2, 1}));

    MergeRowList best;
    best.push_back(Row(1, {{.best = 61 * kSecond}}, 6));
    best.push_back(Row(2, {{.best = 59 * kSecond}}, 5));
    best.push_back(Row(3, {{.best = 60 * kSecond}}, 0));
    CMergeTable::SortRows(kBestTime, true, best, 0, {});
    EXPECT_EQ(Order(best), (std::vector<uint32_t>{2, 3, 1}));
}

// The two highest of 10, 25, 0, 18 and 12 are 25 and 18, which gives 43. The dropped 10 and 12 get
// an X as their cell text. The result with 0 points does not count either, but it gets no mark.
TEST(MergeTableOrderTest, BestTwoOfFiveDescendingMarksTheOthers) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 10},
                           {.source = kRun2, .points = 25},
                           {.source = kRun3, .points = 0},
                           {.source = kRun4, .points = 18},
                           {.source = kRun5, .points = 12}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodSum, rows, 2, true, false);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 43.0);
    const std::vector<std::string> marks = {"X", "", "", "", "X"};
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(Cell(rows, 0, i).GetText(), marks[i]) << i;
    }
}

// Ascending totals are 1, 18 and 5. Without the rule on the number of results, row 1 would win
// with its single point from a single run. The rows with two results go first, and between them 5
// beats 18.
TEST(MergeTableOrderTest, AscendingPointsRankMoreResultsFirstThenFewerPoints) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 1}}));
    rows.push_back(Row(2, {{.source = kRun1, .points = 9}, {.source = kRun2, .points = 9}}));
    rows.push_back(Row(3, {{.source = kRun1, .points = 2}, {.source = kRun2, .points = 3}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodSum, rows, kAll, true, true);
    CMergeTable::SortRows(kPoints, true, rows, 0, {kRun1, kRun2});
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{3, 2, 1}));
}

// Tie solver 0 with a total of 30 for everyone. The source list is read from its end: in kRun2 row
// 2 has 20 points against 10, so it wins although row 1 had the same 20 in kRun1. The winner is
// added second, so a sort that leaves the tie alone fails.
TEST(MergeTableOrderTest, CountBackByTheLastSourceThenByPositions) {
    MergeRowList byPoints;
    byPoints.push_back(Row(1, {{.source = kRun1, .points = 20, .position = 1}, {.source = kRun2, .points = 10, .position = 3}}));
    byPoints.push_back(Row(2, {{.source = kRun1, .points = 10, .position = 3}, {.source = kRun2, .points = 20, .position = 1}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodSum, byPoints, kAll, true, false);
    CMergeTable::SortRows(kPoints, false, byPoints, 0, {kRun1, kRun2});
    EXPECT_EQ(Order(byPoints), (std::vector<uint32_t>{2, 1}));

    // All points are 15, so the points of the single sources cannot decide and the positions have
    // to. Both rows have a 2 as their best position; in kRun2, the last source, row 2 is ahead
    // with 2 against 4.
    MergeRowList byPositions;
    byPositions.push_back(Row(1, {{.source = kRun1, .points = 15, .position = 2}, {.source = kRun2, .points = 15, .position = 4}}));
    byPositions.push_back(Row(2, {{.source = kRun1, .points = 15, .position = 3}, {.source = kRun2, .points = 15, .position = 2}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodSum, byPositions, kAll, true, false);
    CMergeTable::SortRows(kPoints, false, byPositions, 0, {kRun1, kRun2});
    EXPECT_EQ(Order(byPositions), (std::vector<uint32_t>{2, 1}));
}

// Points and positions are equal in all three rows, so the place of their source in the list
// passed to SortRows is all that is left to rank them. ApplyMethod is not needed, since Row
// already copied the only cell into the total.
TEST(MergeTableOrderTest, CountBackOnOneResultEachTakesTheSourceListedLater) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 10, .position = 1}}));
    rows.push_back(Row(2, {{.source = kRun2, .points = 10, .position = 1}}));
    rows.push_back(Row(3, {{.source = 0x40000009, .points = 10, .position = 1}}));
    CMergeTable::SortRows(kPoints, false, rows, 0, {kRun1, kRun2});
    // Descending: the earlier listed source first; a source missing from the list comes last.
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{1, 2, 3}));
    // Sorts the list left by the descending pass again. Ascending turns the whole order round, so
    // the row whose source is not in the list now leads.
    CMergeTable::SortRows(kPoints, true, rows, 0, {kRun1, kRun2});
    EXPECT_EQ(Order(rows), (std::vector<uint32_t>{3, 2, 1}));
}

// All three rows have 30 points, and the lambda builds a new list for each solver because SortRows
// reorders the one it gets. Solver 1 compares best laps: 57, 58, 59 s. Solver 2 compares as a
// race: 13 laps win despite 720 s, then 690 s beats 700 s. Points rank descending here, but the
// shorter time still wins the tie.
TEST(MergeTableOrderTest, TieSolversByBestLapAndByRace) {
    const auto rows = [] {
        MergeRowList list;
        list.push_back(Row(1, {{.points = 30, .laps = 12, .elapsed = 700 * kSecond, .best = 58 * kSecond}}));
        list.push_back(Row(2, {{.points = 30, .laps = 12, .elapsed = 690 * kSecond, .best = 57 * kSecond}}));
        list.push_back(Row(3, {{.points = 30, .laps = 13, .elapsed = 720 * kSecond, .best = 59 * kSecond}}));
        return list;
    };
    MergeRowList byLap = rows();
    CMergeTable::SortRows(kPoints, false, byLap, 1, {});
    EXPECT_EQ(Order(byLap), (std::vector<uint32_t>{2, 1, 3}));
    MergeRowList byRace = rows();
    CMergeTable::SortRows(kPoints, false, byRace, 2, {});
    EXPECT_EQ(Order(byRace), (std::vector<uint32_t>{3, 2, 1}));
}

// The joined row holds two cells of kRun1, one for each member, then one of kRun2. The team method
// writes the sum of a source, 10 + 8 = 18, into each of its cells but counts it once in the total:
// 18 + 5 = 23, not 18 + 18 + 5 = 41.
TEST(MergeTableOrderTest, TeamMembersOfOneSourceShareTheirPoints) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 10}}, 0, "Team"));
    rows.push_back(Row(2, {{.source = kRun1, .points = 8}}, 0, "Team"));
    rows.push_back(Row(1, {{.source = kRun2, .points = 5}}, 0, "Team"));
    rows = Joined(std::move(rows));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodTeam, rows, kAll, true, false);
    // The second member's result joined the row before the second run's.
    EXPECT_DOUBLE_EQ(Points(Cell(rows, 0, 0)), 18.0);
    EXPECT_DOUBLE_EQ(Points(Cell(rows, 0, 1)), 18.0);
    EXPECT_DOUBLE_EQ(Points(Cell(rows, 0, 2)), 5.0);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 23.0);
}

// The minimum picks the 60 s of kRun1, and with it the source id of the total. For the second best
// lap there remain 63 s, 62 s and the beaten best lap of 61 s, so 61 s is taken together with its
// lap number 7 and its speed 118.
TEST(MergeTableOrderTest, BestTimeMinTakesTheSecondBestFromBothResults) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .best = 60 * kSecond, .second = 63 * kSecond, .bestNumber = 4, .secondNumber = 2, .bestSpeed = 120, .secondSpeed = 115},
                           {.source = kRun2, .best = 61 * kSecond, .second = 62 * kSecond, .bestNumber = 7, .secondNumber = 5, .bestSpeed = 118, .secondSpeed = 117}}));
    CMergeTable::ApplyMethod(kBestTime, CMergeTable::kMethodMin, rows, kAll, true, true);
    const CBaseMergeCell& total = Total(rows, 0);
    EXPECT_EQ(SourceId(total), kRun1);
    EXPECT_EQ(BestLap(total), 60 * kSecond);
    EXPECT_EQ(BestLapNumber(total), 4);
    // The second run's best lap beats both second best laps.
    EXPECT_EQ(SecondBestLap(total), 61 * kSecond);
    EXPECT_EQ(SecondBestLapNumber(total), 7);
    EXPECT_DOUBLE_EQ(SecondBestSpeed(total), 118.0);
}

TEST(MergeTableOrderTest, BestTimeReductions) {
    struct Case {
        int32_t method;
        uint16_t bestX;
        int64_t best;
    };
    // The best laps are 62 s, 60 s and none. The average is 122 / 2 = 61 s: the run without a lap
    // is not in the divisor, otherwise it would be about 40.7 s. With best x 1 only the 60 s lap
    // is left, so average and sum agree.
    const Case cases[] = {
        {CMergeTable::kMethodMax, kAll, kNoTime},  // a run without a lap counts as the slowest
        {CMergeTable::kMethodAverage, kAll, 61 * kSecond},
        {CMergeTable::kMethodAverage, 1, 60 * kSecond},
        {CMergeTable::kMethodSum, kAll, 122 * kSecond},
        {CMergeTable::kMethodSum, 1, 60 * kSecond},
    };
    for (const Case& c : cases) {
        MergeRowList rows;
        rows.push_back(Row(1, {{.source = kRun1, .best = 62 * kSecond, .second = 64 * kSecond},
                               {.source = kRun2, .best = 60 * kSecond},
                               {.source = kRun3}}));
        CMergeTable::ApplyMethod(kBestTime, c.method, rows, c.bestX, true, true);
        EXPECT_EQ(BestLap(Total(rows, 0)), c.best) << c.method << " " << c.bestX;
        // No method in the table carries a second best lap into the total, not even the 64 s that
        // kRun1 has.
        EXPECT_EQ(SecondBestLap(Total(rows, 0)), kNoTime) << c.method;
    }
}

// A sum or an average over no laps has to end as kNoTime. A plain 0 would be the shortest time and
// would rank the competitor without a lap first; here the 70 s of row 2 must come out ahead.
TEST(MergeTableOrderTest, BestTimeAverageAndSumWithoutALapGiveNoTime) {
    for (int32_t method : {CMergeTable::kMethodAverage, CMergeTable::kMethodSum}) {
        MergeRowList rows;
        rows.push_back(Row(1, {{.source = kRun1}, {.source = kRun2}}));
        rows.push_back(Row(2, {{.source = kRun1, .best = 70 * kSecond}}));
        CMergeTable::ApplyMethod(kBestTime, method, rows, kAll, true, true);
        EXPECT_EQ(BestLap(Total(rows, 0)), kNoTime) << method;
        CMergeTable::SortRows(kBestTime, true, rows, 0, {});
        EXPECT_EQ(Order(rows), (std::vector<uint32_t>{2, 1})) << method;
    }
}

TEST(MergeTableOrderTest, RaceReductions) {
    struct Case {
        int32_t method;
        uint16_t bestX;
        bool keepBest;
        uint16_t laps;
        int64_t elapsed;
    };
    // The sum leaves out kRun4, which has laps but no time: 10 + 10 + 9 = 29 laps and 610 + 600 +
    // 600 = 1810 s. The two worst are kRun3 and, of the equal tens, the earlier kRun1: 19 laps and
    // 600 + 610 = 1210 s. The average over all divides by 4, kRun4 included: 29 / 4 gives 7 laps
    // and 1810 / 4 gives 452.5 s.
    const Case cases[] = {
        {CMergeTable::kMethodMin, kAll, true, 10, 600 * kSecond},
        {CMergeTable::kMethodMax, kAll, true, 10, 600 * kSecond},
        {CMergeTable::kMethodSum, kAll, true, 29, 1810 * kSecond},
        // Keep best: more laps first.
        {CMergeTable::kMethodSum, 2, true, 20, 1210 * kSecond},
        // Fewer laps first; equal laps keep their order.
        {CMergeTable::kMethodSum, 2, false, 19, 1210 * kSecond},
        // The average divides by every result of the row up to best x, with a time or not.
        {CMergeTable::kMethodAverage, kAll, true, 7, 452 * kSecond + 500'000},
        {CMergeTable::kMethodAverage, 2, false, 10, 605 * kSecond},
    };
    // ApplyMethod writes into the rows it is given, so each case starts from new ones.
    for (const Case& c : cases) {
        MergeRowList rows;
        rows.push_back(Row(1, {{.source = kRun1, .laps = 10, .elapsed = 610 * kSecond},
                               {.source = kRun2, .laps = 10, .elapsed = 600 * kSecond},
                               {.source = kRun3, .laps = 9, .elapsed = 600 * kSecond},
                               {.source = kRun4, .laps = 2}}));
        CMergeTable::ApplyMethod(kRace, c.method, rows, c.bestX, c.keepBest, true);
        EXPECT_EQ(Laps(Total(rows, 0)), c.laps) << c.method << " " << c.bestX << " " << c.keepBest;
        EXPECT_EQ(ElapsedTime(Total(rows, 0)), c.elapsed) << c.method << " " << c.bestX;
    }
}

// Only the points follow the method; the other values are gathered over the row. The best lap is
// the 58 s of kRun3 although the 12 points come from kRun1. The laps add up to 10 + 3 + 11 = 24,
// and the elapsed time to 600 + 650 = 1250 s, as kRun2 has no time to add.
TEST(MergeTableOrderTest, PointsMinAndMaxLeaveResultsWithoutATimeOutOfTheSums) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 12, .laps = 10, .elapsed = 600 * kSecond, .best = 59 * kSecond},
                           {.source = kRun2, .points = 20, .laps = 3},
                           {.source = kRun3, .points = 15, .laps = 11, .elapsed = 650 * kSecond, .best = 58 * kSecond}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodMin, rows, kAll, true, true);
    const CBaseMergeCell& total = Total(rows, 0);
    EXPECT_DOUBLE_EQ(Points(total), 12.0);
    EXPECT_EQ(BestLap(total), 58 * kSecond);
    EXPECT_EQ(Laps(total), 24);
    EXPECT_EQ(ElapsedTime(total), 1250 * kSecond);
    // A second reduction of the same rows starts again from the cells, so the 12 of the first does
    // not matter. The 20 comes from the result without a time, which still counts for the points.
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodMax, rows, kAll, true, true);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 20.0);
}

// A result with 0 points stays in the divisor: (10 + 0 + 20) / 3 = 10, where skipping it would
// give 15. With best x 1 the divisor is 1 as well, which gives 20.
TEST(MergeTableOrderTest, PointsAverageOfTheBestResults) {
    MergeRowList rows;
    rows.push_back(Row(1, {{.source = kRun1, .points = 10}, {.source = kRun2, .points = 0}, {.source = kRun3, .points = 20}}));
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodAverage, rows, kAll, true, false);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 10.0);
    CMergeTable::ApplyMethod(kPoints, CMergeTable::kMethodAverage, rows, 1, true, false);
    EXPECT_DOUBLE_EQ(Points(Total(rows, 0)), 20.0);
}

// ComputeGaps compares the rows in the order of the list, so each list is written in ranking
// order. In the race row 3 gets the lap gap although its 590 s is shorter than the leader's 600 s:
// laps are compared before times. Row 4 has no time and so no gap.
TEST(MergeTableOrderTest, Gaps) {
    MergeRowList race;
    race.push_back(Row(1, {{.laps = 10, .elapsed = 600 * kSecond}}));
    race.push_back(Row(2, {{.laps = 10, .elapsed = 604 * kSecond}}));
    race.push_back(Row(3, {{.laps = 9, .elapsed = 590 * kSecond}}));
    race.push_back(Row(4, {{.laps = 8}}));
    CMergeTable::ComputeGaps(kRace, race);
    EXPECT_EQ(GapToFirst(*race[0]), kNoTime);
    EXPECT_EQ(GapToPrevious(*race[0]), kNoTime);
    EXPECT_EQ(GapToPrevious(*race[1]), 4 * kSecond);
    EXPECT_EQ(GapToFirst(*race[1]), 4 * kSecond);
    EXPECT_EQ(GapToPrevious(*race[2]), kLapGap);
    EXPECT_EQ(GapToFirst(*race[2]), kLapGap);
    EXPECT_EQ(GapToPrevious(*race[3]), kNoTime);

    // The difference of 250'000 is a quarter of a second. Row 3 is made from a default Result, so
    // it has no best lap and gets kNoTime like the leader.
    MergeRowList best;
    best.push_back(Row(1, {{.best = 60 * kSecond}}));
    best.push_back(Row(2, {{.best = 60 * kSecond + 250'000}}));
    best.push_back(Row(3, {{}}));
    CMergeTable::ComputeGaps(kBestTime, best);
    EXPECT_EQ(GapToFirst(*best[0]), kNoTime);
    EXPECT_EQ(GapToPrevious(*best[1]), 250'000);
    EXPECT_EQ(GapToFirst(*best[2]), kNoTime);

    // With points the leader's gaps are 0, not kNoTime. Fractions are cut off: 50 - 42.5 = 7.5
    // becomes 7, and 42.5 - 40 = 2.5 becomes 2. The gap to the first is taken from the points
    // themselves, 50 - 40 = 10, and not from adding up the cut gaps, which would give 9.
    MergeRowList points;
    points.push_back(Row(1, {{.points = 50}}));
    points.push_back(Row(2, {{.points = 42.5}}));
    points.push_back(Row(3, {{.points = 40}}));
    CMergeTable::ComputeGaps(kPoints, points);
    EXPECT_EQ(GapToFirst(*points[0]), 0);
    EXPECT_EQ(GapToPrevious(*points[0]), 0);
    EXPECT_EQ(GapToPrevious(*points[1]), 7);
    EXPECT_EQ(GapToPrevious(*points[2]), 2);
    EXPECT_EQ(GapToFirst(*points[2]), 10);
}

}  // namespace
