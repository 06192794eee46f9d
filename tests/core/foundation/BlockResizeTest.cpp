// Blocks resized: from and to the standard sizes and beyond them, growing and shrinking, each
// keeping the bytes asked for; the start of a block read through given back.
#include "core/foundation/BlockResize.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/MappedBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kLargest = CBlockPool::kLargestBlockSize;

TEST(BlockResizeTest, KeepsTheBytesAskedForAcrossStandardAndOtherSizes) {
    struct Case {
        const char* name;
        uint32_t from;  // 0: no block
        uint32_t to;
        uint32_t keep;
    };
    const std::vector<Case> cases = {
        {"no block to a standard size", 0, 4096, 0},
        {"no block beyond the standard sizes", 0, kLargest + 1, 0},
        {"standard to standard", 1024, 2048, 1000},
        {"standard to beyond", kLargest, 2 * kLargest + 12, kLargest},
        {"beyond, growing", kLargest + 100, 3 * kLargest, kLargest + 100},
        {"beyond, shrinking", 3 * kLargest, kLargest + 7, kLargest + 7},
        {"beyond to standard", 2 * kLargest + 3, 1024, 1024},
        {"keeping part", 3 * kLargest, 5 * kLargest, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockPool::Block block;
        if (c.from > 0) {
            block = CBlockPool::Allocate(c.from);
            ASSERT_TRUE(block);
            for (uint32_t i = 0; i < c.from; ++i) {
                block[i] = static_cast<uint8_t>(i * 7 + 3);
            }
        }
        ASSERT_TRUE(ResizeBlock(block, c.to, c.keep));
        ASSERT_TRUE(block);
        EXPECT_EQ(block.get_deleter().size, c.to);
        EXPECT_TRUE(block.get_deleter().owned);
        for (uint32_t i = 0; i < c.keep; ++i) {
            ASSERT_EQ(block[i], static_cast<uint8_t>(i * 7 + 3)) << i;
        }
        // The whole block is there to be written.
        block[c.to - 1] = 1;
    }
}

// Only the whole huge pages before the point of a block mapped beyond the standard sizes go
// (they read as zeros); the rest of it, blocks of standard sizes and builds that recycle nothing
// keep every byte.
TEST(BlockResizeTest, DiscardingTheStartOfABlockLeavesTheRestAsItWas) {
    constexpr uint32_t kPage = CMappedBlocks::kHugePageSize;
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t upTo;
        uint32_t gone;  // bytes from the start that read as zeros where blocks are mapped
    };
    const std::vector<Case> cases = {
        {"mapped, short of a page", 3 * kLargest, kPage - 1, 0},
        {"mapped, two pages and a part", 3 * kLargest, 2 * kPage + 5, 2 * kPage},
        {"mapped, beyond its end", kLargest + 1, 4 * kLargest, kLargest},
        {"standard size", kLargest, kLargest, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockPool::Block block = CBlockPool::Allocate(c.size);
        ASSERT_TRUE(block);
        for (uint32_t i = 0; i < c.size; ++i) {
            block[i] = static_cast<uint8_t>(i % 251 + 1);
        }
        DiscardBlockStart(block.get(), c.size, c.upTo);
        const uint32_t gone = CBlockPool::kRecycles ? c.gone : 0;
        for (uint32_t i = 0; i < c.size; ++i) {
            ASSERT_EQ(block[i], i < gone ? 0 : static_cast<uint8_t>(i % 251 + 1)) << i;
        }
    }
    DiscardBlockStart(nullptr, 3 * kLargest, kLargest);
}

}  // namespace
