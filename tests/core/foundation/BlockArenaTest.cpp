// Blocks from an arena: of several sizes, past the bytes it takes from the general allocator and
// across several chunks after them, each aligned, none overlapping another, each keeping what
// was written to it; a block given back is the next one handed out of its size, and only of its
// size.
#include "core/foundation/BlockArena.h"

#include "core/foundation/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Held {
    uint8_t* bytes;
    size_t size;
    uint8_t mark;
};

// Fills the block with its mark.
Held Take(CBlockArena& arena, size_t size, uint8_t mark) {
    auto* bytes = static_cast<uint8_t*>(arena.Allocate(size));
    std::memset(bytes, mark, size);
    return {bytes, size, mark};
}

bool Keeps(const Held& held) {
    for (size_t i = 0; i < held.size; ++i) {
        if (held.bytes[i] != held.mark) {
            return false;
        }
    }
    return true;
}

TEST(BlockArenaTest, BlocksOfEverySizeKeepTheirBytesAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<size_t> sizes;  // taken in turn until the bytes are had
        size_t bytes;
    };
    const std::vector<Case> cases = {
        {"one size, many chunks", {7168}, CBlockArena::kDirectBytes + 3 * CBlockArena::kChunkBytes},
        {"odd sizes", {1, 15, 17, 33, 4095}, CBlockArena::kDirectBytes + CBlockArena::kChunkBytes},
        {"a block larger than the first chunk among small ones",
         {448, CBlockArena::kFirstChunkBytes + 1, 3584},
         CBlockArena::kDirectBytes + 4 * CBlockArena::kChunkBytes},
        {"few bytes: the general allocator alone", {64, 112}, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockArena arena;
        std::vector<Held> held;
        size_t had = 0;
        for (size_t i = 0; had < c.bytes; ++i) {
            const size_t size = c.sizes[i % c.sizes.size()];
            held.push_back(Take(arena, size, static_cast<uint8_t>(i % 251 + 1)));
            had += size;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(held.back().bytes) % CBlockArena::kAlignment,
                      0u)
                << i;
        }
        for (size_t i = 0; i < held.size(); ++i) {
            ASSERT_TRUE(Keeps(held[i])) << "block " << i;
        }
        for (const Held& block : held) {
            arena.Free(block.bytes, block.size);
        }
    }
}

TEST(BlockArenaTest, ABlockGivenBackIsTheNextOfItsSizeOnly) {
    if (!CBlockPool::kRecycles) {
        GTEST_SKIP() << "a build that recycles nothing gives every block back at once";
    }
    for (const size_t before : {size_t{0}, CBlockArena::kDirectBytes}) {
        SCOPED_TRACE(before);
        CBlockArena arena;
        // Blocks of another size first: the later ones come from the general allocator or
        // from a chunk.
        std::vector<void*> filler;
        for (size_t had = 0; had < before; had += 4096) {
            filler.push_back(arena.Allocate(4096));
        }
        void* first = arena.Allocate(7168);
        void* second = arena.Allocate(7168);
        arena.Free(first, 7168);
        arena.Free(second, 7168);
        void* other = arena.Allocate(8192);
        EXPECT_NE(other, first);
        EXPECT_NE(other, second);
        // Sizes that round up to the same are one size; the last given back comes first.
        void* again = arena.Allocate(7165);
        EXPECT_EQ(again, second);
        void* last = arena.Allocate(7168);
        EXPECT_EQ(last, first);
        arena.Free(other, 8192);
        arena.Free(again, 7165);
        arena.Free(last, 7168);
        for (void* block : filler) {
            arena.Free(block, 4096);
        }
    }
}

}  // namespace
