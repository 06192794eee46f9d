#include "core/foundation/StableBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Each value is found under the index it was added as, at the address Add gave it, across the
// growing blocks and the blocks of the largest size, however many values follow.
TEST(StableBlocksTest, EveryValueStaysAtItsIndexAndAddress) {
    CStableBlocks<size_t> blocks;
    std::vector<const size_t*> places;
    // Past the growing blocks and a few of the largest, ending inside a block.
    const size_t count = 1008 + 3 * CStableBlocks<size_t>::kLargestBlock + 17;
    for (size_t i = 0; i < count; ++i) {
        places.push_back(&blocks.Add(i * 7));
    }
    ASSERT_EQ(blocks.GetCount(), count);
    const CStableBlocks<size_t>& readOnly = blocks;
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(readOnly[i], i * 7) << i;
        ASSERT_EQ(&blocks[i], places[i]) << i;
    }
    blocks[count - 1] = 1;
    EXPECT_EQ(*places[count - 1], 1u);

    blocks.Clear();
    EXPECT_EQ(blocks.GetCount(), 0u);
    EXPECT_EQ(blocks.Add(42), 42u);
    EXPECT_EQ(blocks[0], 42u);
}

}  // namespace
