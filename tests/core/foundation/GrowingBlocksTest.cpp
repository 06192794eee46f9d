#include "core/foundation/GrowingBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Walks the indexes through the growing blocks and several of the largest size: every block
// starts where the one before ends, holds its capacity, and each index falls in the block that
// holds it.
template <typename Layout>
void ExpectBlocksTileTheIndexes(size_t first, size_t largest) {
    size_t start = 0;
    size_t capacity = first;
    for (size_t block = 0; block < Layout::kGrowingBlocks + 4; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(Layout::Start(block), start);
        EXPECT_EQ(Layout::Capacity(block), capacity);
        for (size_t index = start; index < start + capacity; ++index) {
            ASSERT_EQ(Layout::BlockOf(index), block) << index;
        }
        start += capacity;
        capacity = capacity * 2 <= largest ? capacity * 2 : largest;
    }
    EXPECT_EQ(Layout::Start(Layout::kGrowingBlocks), Layout::kGrowingValues);
}

TEST(GrowingBlocksTest, BlocksTileTheIndexesFromTheFirstSizeToTheLargest) {
    ExpectBlocksTileTheIndexes<CGrowingBlocks<4, 64>>(4, 64);  // lap rows
    ExpectBlocksTileTheIndexes<CGrowingBlocks<16, 1024>>(16, 1024);
    ExpectBlocksTileTheIndexes<CGrowingBlocks<8, 8>>(8, 8);  // no growing block
    static_assert(CGrowingBlocks<4, 64>::kGrowingBlocks == 4);
    static_assert(CGrowingBlocks<4, 64>::kGrowingValues == 4 + 8 + 16 + 32);
    static_assert(CGrowingBlocks<8, 8>::kGrowingBlocks == 0);
}

}  // namespace
