/*
 * Checks which passing ids fall within a range, both bounds included, and what a range hands over
 * when it is assigned to a modification. A range without a last id reaches up to 0xFFFFFFFF.
 */
#include "core/model/BaseRange.h"

#include "core/model/ModifyRange.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseRangeTest, AnOpenRangeContainsEveryLaterPassing) {
    CBaseRange range;
    range.SetFirst(100);
    EXPECT_TRUE(range.Contains(100));
    EXPECT_TRUE(range.Contains(4000000000u));
    EXPECT_TRUE(range.Contains(0xFFFFFFFF));
    EXPECT_FALSE(range.Contains(99));
}

TEST(BaseRangeTest, AClosedRangeContainsItsBoundsOnly) {
    CBaseRange range;
    range.SetFirst(10);
    range.SetLast(20);
    EXPECT_TRUE(range.Contains(10));
    EXPECT_TRUE(range.Contains(20));
    EXPECT_FALSE(range.Contains(9));
    EXPECT_FALSE(range.Contains(21));
}

// Both bounds start at 0xFFFFFFFF, which is why setting only the first one leaves the range open.
TEST(BaseRangeTest, ANewRangeContainsOnlyTheNoneId) {
    const CBaseRange range;
    EXPECT_TRUE(range.Contains(0xFFFFFFFF));
    EXPECT_FALSE(range.Contains(0xFFFFFFFE));
    EXPECT_FALSE(range.Contains(0));
}

TEST(ModifyRangeTest, CopyTakesTheBoundsAndKeepsTheIndex) {
    CBaseRange range;
    range.SetFirst(5);
    range.SetLast(9);
    range.SetCreated(1700000000);
    CModifyRange modify;
    modify.SetIndex(3);
    // The index is not part of a range, so this assignment must not reset it.
    modify = range;
    EXPECT_EQ(modify.GetFirst(), 5u);
    EXPECT_EQ(modify.GetLast(), 9u);
    EXPECT_EQ(modify.GetCreated(), 1700000000u);
    EXPECT_EQ(modify.GetIndex(), 3);
}

}  // namespace
