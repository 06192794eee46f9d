#include "core/foundation/BlockPool.h"
#include "core/foundation/LargeBlockAllocator.h"
#include "core/foundation/MappedBlocks.h"
#include "core/foundation/SharedBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Blocks = std::vector<CBlockPool::Block>;

constexpr uint32_t kStandardSizes[] = {CBlockPool::kBlockSize, CBlockPool::kSmallBlockSize};

// Runs the step on a thread of its own, which starts with an empty stock and gives its stock
// back when it ends.
template <typename Step>
void OnNewThread(Step&& step) {
    std::thread(std::forward<Step>(step)).join();
}

Blocks AllocateBlocks(uint32_t size, uint32_t count) {
    Blocks blocks;
    for (uint32_t i = 0; i < count; ++i) {
        blocks.push_back(CBlockPool::Allocate(size));
        EXPECT_NE(blocks.back(), nullptr);
    }
    return blocks;
}

std::set<const uint8_t*> AddressesOf(const Blocks& blocks) {
    std::set<const uint8_t*> addresses;
    for (const CBlockPool::Block& block : blocks) {
        addresses.insert(block.get());
    }
    return addresses;
}

// Every test starts with empty shared lists: what earlier tests left there is held until the
// end of the test.
class BlockPoolTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        if (!CBlockPool::kRecycles) {
            GTEST_SKIP() << "blocks are not recycled in this build";
        }
        for (uint32_t size : kStandardSizes) {
            OnNewThread([&] {
                while (CBlockPool::GetSharedBlocks(size) > 0) {
                    for (CBlockPool::Block& block : AllocateBlocks(size, 1)) {
                        m_held.push_back(std::move(block));
                    }
                }
                // What the thread took into its stock stays in use too.
                while (CBlockPool::GetThreadBlocks(size) > 0) {
                    m_held.push_back(CBlockPool::Allocate(size));
                }
            });
        }
    }

    Blocks m_held;
};

TEST_P(BlockPoolTest, ABlockFreedIsTheNextOneAllocatedOnTheSameThread) {
    const uint32_t size = GetParam();
    OnNewThread([size] {
        CBlockPool::Block first = CBlockPool::Allocate(size);
        const uint8_t* address = first.get();
        std::memset(first.get(), 0xA5, size);
        first.reset();
        EXPECT_EQ(CBlockPool::GetThreadBlocks(size), 1u);
        EXPECT_EQ(CBlockPool::Allocate(size).get(), address);
    });
}

TEST_P(BlockPoolTest, BlocksFreedOnAnotherThreadPassInBatchesAndAreReused) {
    const uint32_t size = GetParam();
    const uint32_t count = 4 * CBlockPool::kBatchBlocks;
    Blocks blocks;
    OnNewThread([&] { blocks = AllocateBlocks(size, count); });
    const std::set<const uint8_t*> addresses = AddressesOf(blocks);
    ASSERT_EQ(addresses.size(), count);

    OnNewThread([&] {
        // The stock fills up first; then each block beyond it sends the oldest batch on.
        for (uint32_t i = 0; i < CBlockPool::kThreadBlocks; ++i) {
            blocks[i].reset();
        }
        EXPECT_EQ(CBlockPool::GetThreadBlocks(size), CBlockPool::kThreadBlocks);
        EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 0u);
        blocks[CBlockPool::kThreadBlocks].reset();
        EXPECT_EQ(CBlockPool::GetThreadBlocks(size),
                  CBlockPool::kThreadBlocks + 1 - CBlockPool::kBatchBlocks);
        EXPECT_EQ(CBlockPool::GetSharedBlocks(size), CBlockPool::kBatchBlocks);
        blocks.clear();
    });
    EXPECT_EQ(CBlockPool::GetSharedBlocks(size), count);

    OnNewThread([&] {
        const Blocks again = AllocateBlocks(size, count);
        for (const CBlockPool::Block& block : again) {
            EXPECT_EQ(addresses.count(block.get()), 1u);
        }
        EXPECT_EQ(AddressesOf(again).size(), count);
        EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 0u);
    });
}

TEST_P(BlockPoolTest, MemoryHeldStaysWithinTheBounds) {
    const uint32_t size = GetParam();
    const uint32_t count = CBlockPool::kSharedBlocks + 3 * CBlockPool::kThreadBlocks;
    Blocks blocks;
    OnNewThread([&] { blocks = AllocateBlocks(size, count); });
    OnNewThread([&] {
        for (CBlockPool::Block& block : blocks) {
            block.reset();
            ASSERT_LE(CBlockPool::GetThreadBlocks(size), CBlockPool::kThreadBlocks);
            ASSERT_LE(CBlockPool::GetSharedBlocks(size), CBlockPool::kSharedBlocks);
        }
    });
    EXPECT_LE(CBlockPool::GetSharedBlocks(size), CBlockPool::kSharedBlocks);
    EXPECT_GT(CBlockPool::GetSharedBlocks(size),
              CBlockPool::kSharedBlocks - CBlockPool::kBatchBlocks);
}

TEST_P(BlockPoolTest, SharedBlocksGoBackToTheAllocatorOnRequestWhileThreadStocksStay) {
    const uint32_t size = GetParam();
    Blocks blocks;
    OnNewThread([&] { blocks = AllocateBlocks(size, 10); });
    // A thread that ended left its five in the shared list.
    OnNewThread([&] {
        for (size_t i = 0; i < 5; ++i) {
            blocks[i].reset();
        }
    });
    ASSERT_EQ(CBlockPool::GetSharedBlocks(size), 5u);
    OnNewThread([&] {
        for (size_t i = 5; i < blocks.size(); ++i) {
            blocks[i].reset();
        }
        GiveBackSharedBlocks();
        EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 0u);
        EXPECT_EQ(CBlockPool::GetThreadBlocks(size), 5u);
    });
    // The living thread's stock was its own, and went to the shared list when it ended.
    EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 5u);
}

TEST_P(BlockPoolTest, AThreadGivesItsStockBackWhenItEnds) {
    const uint32_t size = GetParam();
    Blocks blocks;
    OnNewThread([&] { blocks = AllocateBlocks(size, 5); });
    OnNewThread([&] {
        blocks.clear();
        EXPECT_EQ(CBlockPool::GetThreadBlocks(size), 5u);
        EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 0u);
    });
    EXPECT_EQ(CBlockPool::GetSharedBlocks(size), 5u);
}

INSTANTIATE_TEST_SUITE_P(StandardSizes, BlockPoolTest, ::testing::ValuesIn(kStandardSizes));

TEST(BlockPoolOtherSizesTest, BlocksOfOtherSizesBypassThePool) {
    const uint32_t sizes[] = {0,
                              1,
                              CBlockPool::kSmallBlockSize - 1,
                              CBlockPool::kSmallBlockSize + 1,
                              CBlockPool::kBlockSize - 1,
                              CBlockPool::kBlockSize + 1,
                              0x8000};
    OnNewThread([&] {
        for (uint32_t size : sizes) {
            SCOPED_TRACE(size);
            std::vector<uint32_t> sharedBefore;
            for (uint32_t standard : kStandardSizes) {
                sharedBefore.push_back(CBlockPool::GetSharedBlocks(standard));
            }
            CBlockPool::Block block = CBlockPool::Allocate(size);
            ASSERT_NE(block, nullptr);
            std::memset(block.get(), 0x5A, size);
            block.reset();
            for (size_t i = 0; i < std::size(kStandardSizes); ++i) {
                EXPECT_EQ(CBlockPool::GetThreadBlocks(kStandardSizes[i]), 0u);
                EXPECT_EQ(CBlockPool::GetSharedBlocks(kStandardSizes[i]), sharedBefore[i]);
            }
        }
    });
}

// Blocks beyond the largest standard size are mapped; freed, they wait for the next block of the
// same mapped size. Each test starts with none kept.
class KeptMappedBlocksTest : public ::testing::Test {
protected:
    // Just over the largest standard size: two huge pages mapped.
    static constexpr uint32_t kMapped = CBlockPool::kLargestBlockSize + 1;

    void SetUp() override {
        if (!CBlockPool::kRecycles) {
            GTEST_SKIP() << "blocks are not recycled in this build";
        }
        GiveBackSharedBlocks();
    }
    void TearDown() override { GiveBackSharedBlocks(); }
};

TEST_F(KeptMappedBlocksTest, AFreedBlockIsTakenAgainForAnySizeOfTheSameMappedBytes) {
    CBlockPool::Block block = CBlockPool::Allocate(kMapped);
    ASSERT_NE(block, nullptr);
    std::memset(block.get(), 0x5A, kMapped);
    const uint8_t* address = block.get();
    // Freed on another thread, as a message's payload is once it has gone out.
    OnNewThread([&] { block.reset(); });
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 1u);
    EXPECT_EQ(CBlockPool::GetKeptMappedBytes(), CMappedBlocks::MappedBytes(kMapped));

    // A size mapping more bytes does not take it.
    CBlockPool::Block larger = CBlockPool::Allocate(kMapped + CMappedBlocks::kHugePageSize);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 1u);

    // The kept pages are written whole again by the next holder.
    const uint32_t sameBytes = static_cast<uint32_t>(CMappedBlocks::MappedBytes(kMapped));
    CBlockPool::Block again = CBlockPool::Allocate(sameBytes);
    ASSERT_EQ(again.get(), address);
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
    std::memset(again.get(), 0xA5, sameBytes);
    EXPECT_EQ(again[sameBytes - 1], 0xA5);
}

// A console reads a long run's lap list piece by piece into row blocks of the same mapped size:
// each row block takes the pages of a piece already read, not fresh ones, and gives them back
// for the next piece or array when it goes.
TEST_F(KeptMappedBlocksTest, ArraysAndPayloadsOfTheSameMappedBytesTakeEachOthersBlocks) {
    using Allocator = CLargeBlockAllocator<uint64_t>;
    constexpr size_t kCount = kMapped / sizeof(uint64_t) + 1;
    CBlockPool::Block payload = CBlockPool::Allocate(kMapped);
    ASSERT_NE(payload, nullptr);
    const uint8_t* address = payload.get();
    payload.reset();
    ASSERT_EQ(CBlockPool::GetKeptMappedBlocks(), 1u);

    Allocator allocator;
    uint64_t* values = allocator.allocate(kCount);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(values), address);
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
    std::fill(values, values + kCount, uint64_t{0x5A5A});
    allocator.deallocate(values, kCount);
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 1u);

    CBlockPool::Block next = CBlockPool::Allocate(kMapped);
    EXPECT_EQ(next.get(), address);
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
}

TEST_F(KeptMappedBlocksTest, BlocksKeptStayWithinTheBoundsTheOldestGoingFirst) {
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t count;
    };
    const uint64_t oneHuge = CMappedBlocks::kHugePageSize;
    const Case cases[] = {
        // More blocks than may be kept, each small.
        {"count", kMapped, CBlockPool::kKeptMappedBlocks + 3},
        // Fewer blocks, but more bytes than may be kept.
        {"bytes", static_cast<uint32_t>(CBlockPool::kKeptMappedBytes / 3 + 1), 4},
        // A block beyond the bytes on its own is not kept at all.
        {"alone", static_cast<uint32_t>(CBlockPool::kKeptMappedBytes + oneHuge), 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GiveBackSharedBlocks();
        Blocks blocks = AllocateBlocks(test.size, test.count);
        std::vector<const uint8_t*> addresses;
        for (CBlockPool::Block& block : blocks) {
            ASSERT_NE(block, nullptr);
            addresses.push_back(block.get());
            block.reset();
            ASSERT_LE(CBlockPool::GetKeptMappedBlocks(), CBlockPool::kKeptMappedBlocks);
            ASSERT_LE(CBlockPool::GetKeptMappedBytes(), CBlockPool::kKeptMappedBytes);
        }
        const uint64_t bytes = CMappedBlocks::MappedBytes(test.size);
        const uint64_t fit =
            std::min<uint64_t>(CBlockPool::kKeptMappedBlocks, CBlockPool::kKeptMappedBytes / bytes);
        const uint64_t kept = std::min<uint64_t>(fit, test.count);
        EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), kept);
        EXPECT_EQ(CBlockPool::GetKeptMappedBytes(), kept * bytes);
        // The newest are the ones kept: taken again newest first.
        for (uint64_t i = 0; i < kept; ++i) {
            CBlockPool::Block block = CBlockPool::Allocate(test.size);
            EXPECT_EQ(block.get(), addresses[addresses.size() - 1 - i]);
            blocks[i] = std::move(block);
        }
        EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
    }
}

TEST_F(KeptMappedBlocksTest, KeptBlocksGoBackToTheSystemOnRequest) {
    Blocks blocks = AllocateBlocks(kMapped, 3);
    blocks.clear();
    ASSERT_EQ(CBlockPool::GetKeptMappedBlocks(), 3u);
    GiveBackSharedBlocks();
    EXPECT_EQ(CBlockPool::GetKeptMappedBlocks(), 0u);
    EXPECT_EQ(CBlockPool::GetKeptMappedBytes(), 0u);
}

}  // namespace
