// Arrays from the large block allocator: small ones and ones beyond the line from which they are
// mapped (past the pool's standard sizes, or lower where the holder draws it), filled, grown past
// the line and shrunk back, keeping every value.
#include "core/foundation/LargeBlockAllocator.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/StableBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kLargeCount = CBlockPool::kLargestBlockSize / sizeof(uint64_t);
// A holder's lower line: arrays of 64 KB and more are mapped.
constexpr size_t kLowLine = 64 * 1024;
constexpr size_t kLowCount = kLowLine / sizeof(uint64_t);
using LowLineAllocator = CLargeBlockAllocator<uint64_t, kLowLine>;

struct Case {
    const char* name;
    std::vector<size_t> counts;  // the sizes the array takes one after the other
};

template <typename Allocator>
void CheckValuesKept(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t, Allocator> values;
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

TEST(LargeBlockAllocatorTest, ArraysOnBothSidesOfTheLargestStandardSizeKeepTheirValues) {
    CheckValuesKept<CLargeBlockAllocator<uint64_t>>({
        {"small", {10, 1000}},
        {"exactly the largest standard size", {kLargeCount}},
        {"growing past it", {kLargeCount - 1, kLargeCount + 1, 3 * kLargeCount}},
        {"large from the start, shrunk back", {2 * kLargeCount + 5, 100}},
    });
}

TEST(LargeBlockAllocatorTest, ArraysOnBothSidesOfAHoldersLowerLineKeepTheirValues) {
    CheckValuesKept<LowLineAllocator>({
        {"small", {10, kLowCount - 1}},
        {"exactly at the line", {kLowCount}},
        {"growing past it", {kLowCount - 1, kLowCount + 1, 3 * kLowCount}},
        {"large from the start, shrunk back", {2 * kLowCount + 5, 100}},
    });
}

// Blocks that never move, the largest of them beyond the standard sizes, or beyond a holder's
// lower line from their middle sizes on.
TEST(LargeBlockAllocatorTest, StableBlocksOfLargeBlocksKeepEveryValueAtItsAddress) {
    constexpr size_t kBlock = 2 * kLargeCount;
    CStableBlocks<uint64_t, kBlock, CLargeBlockAllocator<uint64_t>> blocks;
    CStableBlocks<uint64_t, 4 * kLowCount, LowLineAllocator> lowLineBlocks;
    std::vector<const uint64_t*> places;
    std::vector<const uint64_t*> lowLinePlaces;
    const size_t count = 2 * kBlock + 3;
    for (size_t i = 0; i < count; ++i) {
        places.push_back(&blocks.Add(i * 3));
        lowLinePlaces.push_back(&lowLineBlocks.Add(i * 5));
    }
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(blocks[i], i * 3) << i;
        ASSERT_EQ(&blocks[i], places[i]) << i;
        ASSERT_EQ(lowLineBlocks[i], i * 5) << i;
        ASSERT_EQ(&lowLineBlocks[i], lowLinePlaces[i]) << i;
    }
}

}  // namespace
