/*
 * Tests the search for passings whose time of day lies before that of the passing listed ahead of
 * them. Small tables of P rows are turned into passings by Make and into the pointer list by
 * Pointers, then go through Compute with a filter and a threshold. Its result holds two rows for a
 * pair found, plus the sum, the maximum and the number of the pair with the maximum. The later
 * tests feed such a result to Summary, CellText and CellColors, which make the texts and colours a
 * user sees.
 */
#include "console/decoders/OutOfSequence.h"
#include "core/model/BasePassing.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAll = OutOfSequence::kAll;
// The tables place this limit: a gap of 50'000 us is still passed over with it, and one of 60'000
// us is listed.
constexpr int64_t kSmall = OutOfSequence::kSmallDifferenceUs;
// Marks the first row of a pair. The difference belongs to the pair and is carried by its second
// row.
constexpr int64_t kNone = OutOfSequence::kNoDifference;
constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit = 1281;
// In microseconds, 43'200'000'000, which does not fit in 32 bits. The int64_t in front makes the
// whole product 64 bits wide; with plain int it would overflow.
constexpr int64_t kNoon = int64_t{12} * 3600 * 1'000'000;

// Passing id, timeline, transponder, time of day.
struct P {
    uint32_t id;
    uint32_t timeline;
    uint32_t transponder;
    int64_t time;
};

// Passing id of a listed row and its difference.
struct R {
    uint32_t id;
    int64_t difference;
    // Needed for EXPECT_EQ on whole vectors of R, which compares them element by element.
    bool operator==(const R&) const = default;
};

// GoogleTest finds this by the argument's type and uses it in failure messages. Without it a row
// would show as raw bytes.
void PrintTo(const R& r, std::ostream* os) {
    *os << "{" << r.id << ", " << r.difference << "}";
}

// The passings stand in the order of the run, which is the order they are compared in. maximumPair
// counts the listed pairs from 1 and is 0 when none is listed.
struct ComputeCase {
    const char* name;
    std::vector<P> passings;
    OutOfSequence::Filter filter;
    int64_t threshold;
    std::vector<R> rows;
    int64_t maximum;
    size_t maximumPair;
};

void PrintTo(const ComputeCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CBasePassing> Make(const std::vector<P>& table) {
    std::vector<CBasePassing> passings;
    for (const P& p : table) {
        CBasePassing passing(p.id);
        passing.SetTimelineId(p.timeline);
        passing.SetTransponderCode(p.transponder);
        passing.SetTimeOfDay(p.time);
        passings.push_back(passing);
    }
    return passings;
}

// The pointers lead into the given vector, so it must outlive them and must not grow while they
// are in use. A temporary from Make would leave them dangling.
std::vector<const CBasePassing*> Pointers(const std::vector<CBasePassing>& passings) {
    std::vector<const CBasePassing*> pointers;
    for (const CBasePassing& passing : passings) {
        pointers.push_back(&passing);
    }
    return pointers;
}

// Adds nothing of its own, but TEST_P and the suite instantiation below need a class to tie the
// cases to the test body.
class ComputeTest : public ::testing::TestWithParam<ComputeCase> {};

TEST_P(ComputeTest, ListsEveryInversionAboveTheThresholdAndTheLargestListedOne) {
    const ComputeCase& c = GetParam();
    // Kept in a local because Compute works on pointers into it.
    const std::vector<CBasePassing> passings = Make(c.passings);
    const OutOfSequence::Result result =
        OutOfSequence::Compute(Pointers(passings), c.filter, c.threshold);
    std::vector<R> rows;
    for (const OutOfSequence::Row& row : result.rows) {
        // Reduced to id and difference, so that a table states just what matters for the
        // comparison.
        rows.push_back({row.passing.GetId(), row.difference});
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(result.maximum, c.maximum);
    EXPECT_EQ(result.maximumPair, c.maximumPair);
    double sum = 0;
    // The expected sum comes from the expected rows. A first row carries the marker and not a
    // time, so it must add 0.
    for (const R& r : c.rows) {
        sum += r.difference == kNone ? 0.0 : static_cast<double>(r.difference);
    }
    EXPECT_DOUBLE_EQ(result.sum, sum);
}

// A gap whose low words differ by 5 while the times lie 2^31 + 5 us apart; a gap across a wrap
// of the low word (0x1'0000'0010 before 0x0'FFFF'FFF0: 32 us apart, the low words 2^32 - 32).
const int64_t kBig = (int64_t{1} << 31) + 5;
// A time just above this value has a small low word and a time just below it a large one, so a
// subtraction that used the low 32 bits alone would go wrong here.
const int64_t kHighWord = int64_t{1} << 32;

// A passing is compared with its direct predecessor among those the filter lets through, not with
// the latest time so far. In the case with eight passings, number 8 is 60'000 behind number 7,
// although number 5 was at 900'000. Its first pair, 40'000 apart, is not listed and gets no
// number, so the 900'000 of passings 5 and 6 belongs to pair 2. The filter takes a transponder and
// a timeline; once a transponder is given, the timeline no longer matters.
INSTANTIATE_TEST_SUITE_P(
    Table, ComputeTest,
    ::testing::Values(
        ComputeCase{"GapOfTwoToThe31PlusFive",
                    {{1, kFinish, 7, kNoon + kBig}, {2, kFinish, 7, kNoon}},
                    {},
                    kSmall,
                    {{1, kNone}, {2, kBig}},
                    kBig,
                    1},
        ComputeCase{"LowWordWrap",
                    {{1, kFinish, 7, kHighWord + 16},
                     {2, kFinish, 7, kHighWord - 16},
                     {3, kFinish, 7, kHighWord + 100'000},
                     {4, kFinish, 7, kHighWord - 200'000}},
                    {},
                    0,
                    {{1, kNone}, {2, 32}, {3, kNone}, {4, 300'000}},
                    300'000,
                    2},
        ComputeCase{"ThresholdZeroListsEveryInversion",
                    {{1, kFinish, 7, kNoon + 10},
                     {2, kFinish, 8, kNoon},
                     {3, kFinish, 9, kNoon + 30'000},
                     {4, kFinish, 7, kNoon + 29'999}},
                    {},
                    0,
                    {{1, kNone}, {2, 10}, {3, kNone}, {4, 1}},
                    10,
                    1},
        ComputeCase{"ThresholdAboveEveryGapListsNothing",
                    {{1, kFinish, 7, kNoon + 40'000},
                     {2, kFinish, 8, kNoon},
                     {3, kFinish, 9, kNoon + 50'000},
                     {4, kFinish, 7, kNoon}},
                    {},
                    kSmall,
                    {},
                    0,
                    0},
        // 30 ms apart, not listed while small differences are skipped: no maximum either.
        ComputeCase{"GapBelowTheThresholdIsNoMaximum",
                    {{1, kFinish, 7, kNoon + 30'000}, {2, kFinish, 7, kNoon}},
                    {},
                    kSmall,
                    {},
                    0,
                    0},
        ComputeCase{"MaximumAboveTheThresholdPointsAtItsOwnPair",
                    {{1, kFinish, 7, kNoon + 40'000},
                     {2, kFinish, 7, kNoon},
                     {3, kFinish, 7, kNoon + 70'000},
                     {4, kFinish, 7, kNoon},
                     {5, kFinish, 7, kNoon + 900'000},
                     {6, kFinish, 7, kNoon},
                     {7, kFinish, 7, kNoon + 60'000},
                     {8, kFinish, 7, kNoon}},
                    {},
                    kSmall,
                    {{3, kNone}, {4, 70'000}, {5, kNone}, {6, 900'000}, {7, kNone}, {8, 60'000}},
                    900'000,
                    2},
        // All timelines and all competitors: the split's passing sits between the finish's.
        ComputeCase{"AllPassingsCompareAcrossTimelines",
                    {{1, kFinish, 7, kNoon + 100'000},
                     {2, kSplit, 8, kNoon},
                     {3, kFinish, 9, kNoon + 200'000}},
                    {},
                    kSmall,
                    {{1, kNone}, {2, 100'000}},
                    100'000,
                    1},
        ComputeCase{"PerTimelineSkipsTheOtherTimeline",
                    {{1, kFinish, 7, kNoon + 100'000},
                     {2, kSplit, 8, kNoon},
                     {3, kFinish, 9, kNoon + 200'000},
                     {4, kSplit, 7, kNoon + 400'000},
                     {5, kFinish, 8, kNoon + 140'000}},
                    {kAll, kFinish},
                    kSmall,
                    {{3, kNone}, {5, 60'000}},
                    60'000,
                    1},
        // The competitor's passings on any timeline, and only those.
        ComputeCase{"PerCompetitorIgnoresTheTimeline",
                    {{1, kFinish, 7, kNoon + 100'000},
                     {2, kSplit, 8, kNoon},
                     {3, kSplit, 7, kNoon + 200'000},
                     {4, kFinish, 8, kNoon + 900'000},
                     {5, kFinish, 7, kNoon + 120'000}},
                    {7, kSplit},
                    kSmall,
                    {{3, kNone}, {5, 80'000}},
                    80'000,
                    1},
        ComputeCase{"EmptyRun", {}, {}, kSmall, {}, 0, 0}),
    [](const ::testing::TestParamInfo<ComputeCase>& info) { return info.param.name; });

TEST(OutOfSequenceTest, SummaryCountsPairsAndPointsAtTheMaximum) {
    EnglishLanguage english;
    const std::vector<CBasePassing> passings = Make({{1, kFinish, 7, kNoon + 60'000},
                                                     {2, kFinish, 7, kNoon},
                                                     {3, kFinish, 7, kNoon + 2'500'000},
                                                     {4, kFinish, 7, kNoon},
                                                     {5, kFinish, 7, kNoon + 30'000},
                                                     {6, kFinish, 7, kNoon}});
    // Two of the three inversions exceed the threshold, 60'000 and 2'500'000 us. Their mean is
    // 1'280'000 us, shown as 1.280 sec, and the larger one is the second pair. The 30'000 us of
    // the last pair enters neither the count nor the mean.
    const OutOfSequence::Result result = OutOfSequence::Compute(Pointers(passings), {}, kSmall);
    EXPECT_EQ(OutOfSequence::Summary(result),
              "Count: 2\r\nAvg. Diff: 1.280 sec\r\nMax. Diff: 2.500 sec (#2)");

    // The same run with a threshold above its largest gap of 2.5 seconds, so no pair remains.
    const OutOfSequence::Result none = OutOfSequence::Compute(Pointers(passings), {}, 3'000'000);
    EXPECT_EQ(OutOfSequence::Summary(none), "No out-of-sequence passings found");
    EXPECT_EQ(OutOfSequence::EmptySummary(), "Count: 0\r\nAvg\r\nMax: -0.000");
}

TEST(OutOfSequenceTest, RowsShowThePairNumberOnTheSecondRowAndTheDifferenceThere) {
    std::vector<CBasePassing> passings =
        Make({{11, kFinish, 7, kNoon + 3'723'456'700}, {12, kSplit, 0xFFFFFFFF, kNoon}});
    // P has no hits or strength, so they are put on the finished passing, ahead of Compute.
    passings[1].SetHits(31);
    passings[1].SetStrength(140);
    const OutOfSequence::Result result = OutOfSequence::Compute(Pointers(passings), {}, kSmall);
    ASSERT_EQ(result.rows.size(), 2U);
    const auto name = [](uint32_t id, std::string& text) {
        if (id != kFinish) {
            return false;
        }
        text = "Finish";
        return true;
    };
    struct Cell {
        size_t row;
        int column;
        const char* text;
    };
    // The offset 3'723'456'700 us is 1 h 2 min 3.4567 s. Times and differences are cut to
    // milliseconds, not rounded, hence .456. The transponder 0xFFFFFFFF is shown as a signed
    // number, -1. Row 2 lies behind the last row and gives an empty text.
    const Cell cells[] = {
        {0, OutOfSequence::kPairColumn, ""},
        {1, OutOfSequence::kPairColumn, "1"},
        {0, OutOfSequence::kIdColumn, "11"},
        {0, OutOfSequence::kTimelineColumn, "Finish"},
        {1, OutOfSequence::kTimelineColumn, "??"},
        {0, OutOfSequence::kTransponderColumn, "7"},
        {1, OutOfSequence::kTransponderColumn, "-1"},
        {0, OutOfSequence::kTimeColumn, "13:02:03.456"},
        {1, OutOfSequence::kTimeColumn, "12:00:00.000"},
        {0, OutOfSequence::kDifferenceColumn, ""},
        {1, OutOfSequence::kDifferenceColumn, "1:02:03.456"},
        {1, OutOfSequence::kHitsColumn, "31"},
        {1, OutOfSequence::kStrengthColumn, "140"},
        {2, OutOfSequence::kIdColumn, ""},
    };
    for (const Cell& cell : cells) {
        EXPECT_EQ(OutOfSequence::CellText(result, cell.row, cell.column, name), cell.text)
            << cell.row << "/" << cell.column;
    }
    // Column 0 has colours of its own. In column 3 the row decides: the first row of the pair is
    // grey on a pale ground, the second, which carries the difference, black on white.
    EXPECT_EQ(OutOfSequence::CellColors(1, 0).text, RGB(23, 145, 217));
    EXPECT_EQ(OutOfSequence::CellColors(1, 0).background, RGB(192, 192, 192));
    EXPECT_EQ(OutOfSequence::CellColors(0, 3).text, RGB(192, 192, 192));
    EXPECT_EQ(OutOfSequence::CellColors(0, 3).background, RGB(230, 230, 230));
    EXPECT_EQ(OutOfSequence::CellColors(1, 3).text, RGB(0, 0, 0));
    EXPECT_EQ(OutOfSequence::CellColors(1, 3).background, RGB(255, 255, 255));
}

}  // namespace
