// Arrays from the large block allocator: small ones and ones beyond the pool's standard sizes,
// filled, grown past the line between the two and shrunk back, keeping every value.
#include "core/foundation/LargeBlockAllocator.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/StableBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kLargeCount = CBlockPool::kLargestBlockSize / sizeof(uint64_t);

TEST(LargeBlockAllocatorTest, ArraysOnBothSidesOfTheLargestStandardSizeKeepTheirValues) {
    struct Case {
        const char* name;
        std::vector<size_t> counts;  // the sizes the array takes one after the other
    };
    const std::vector<Case> cases = {
        {"small", {10, 1000}},
        {"exactly the largest standard size", {kLargeCount}},
        {"growing past it", {kLargeCount - 1, kLargeCount + 1, 3 * kLargeCount}},
        {"large from the start, shrunk back", {2 * kLargeCount + 5, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t, CLargeBlockAllocator<uint64_t>> values;
        for (const size_t count : c.counts) {
            const size_t kept = std::min(count, values.size());
            values.resize(count);
            values.shrink_to_fit();
            for (size_t i = 0; i < kept; ++i) {
                ASSERT_EQ(values[i], i * 31 + 7) << i;
            }
            for (size_t i = kept; i < count; ++i) {
                values[i] = i * 31 + 7;
            }
        }
    }
}

// Blocks that never move, the largest of them beyond the standard sizes.
TEST(LargeBlockAllocatorTest, StableBlocksOfLargeBlocksKeepEveryValueAtItsAddress) {
    constexpr size_t kBlock = 2 * kLargeCount;
    CStableBlocks<uint64_t, kBlock, CLargeBlockAllocator<uint64_t>> blocks;
    std::vector<const uint64_t*> places;
    const size_t count = 2 * kBlock + 3;
    for (size_t i = 0; i < count; ++i) {
        places.push_back(&blocks.Add(i * 3));
    }
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(blocks[i], i * 3) << i;
        ASSERT_EQ(&blocks[i], places[i]) << i;
    }
}

}  // namespace
