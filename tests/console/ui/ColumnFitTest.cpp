// A list's columns kept within its width: what each column gives up, and what it never does.
#include "console/ui/ColumnFit.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

int Sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(ColumnFitTest, ColumnsThatFitKeepTheirWidths) {
    EXPECT_EQ(ColumnFit::Widths({100, 150, 95, 55}, {50, 80, 90, 40}, 400),
              (std::vector<int>{100, 150, 95, 55}));
    // A column narrower than its header or widest cell gets what it needs.
    EXPECT_EQ(ColumnFit::Widths({60, 40}, {50, 70}, 400), (std::vector<int>{60, 70}));
}

// The track's timeline list: 400 pixels of columns in a list of 296.
TEST(ColumnFitTest, WiderColumnsGiveUpWhatTheyHaveOverTheirNeedInProportion) {
    const std::vector<int> widths = ColumnFit::Widths({100, 150, 95, 55}, {50, 85, 98, 46}, 296);
    EXPECT_EQ(Sum(widths), 296);
    // Over by 107 (the distance column needs 98, more than its 95); the others have 50, 65
    // and 9 to give.
    EXPECT_EQ(widths, (std::vector<int>{56, 94, 98, 48}));
}

TEST(ColumnFitTest, NoColumnGoesBelowItsNeed) {
    const std::vector<int> needed = {60, 120, 90};
    EXPECT_EQ(ColumnFit::Widths({100, 200, 100}, needed, 200), needed);
    const std::vector<int> widths = ColumnFit::Widths({100, 200, 100}, needed, 271);
    EXPECT_EQ(Sum(widths), 271);
    for (size_t i = 0; i < needed.size(); ++i) {
        EXPECT_GE(widths[i], needed[i]) << i;
    }
    EXPECT_TRUE(ColumnFit::Widths({}, {}, 100).empty());
}

}  // namespace
