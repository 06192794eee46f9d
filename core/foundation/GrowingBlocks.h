#pragma once

#include <bit>
#include <cstddef>

// Where values sit in blocks that double from a first size up to a largest one and then keep
// it, so that a short list stays small and a long one takes few blocks: how many values a block
// holds, the index of its first value and the block an index falls in. Both sizes are powers of
// two.
template <size_t FirstBlock, size_t LargestBlock>
class CGrowingBlocks {
public:
    static_assert(FirstBlock > 0 && (FirstBlock & (FirstBlock - 1)) == 0);
    static_assert(LargestBlock >= FirstBlock && (LargestBlock & (LargestBlock - 1)) == 0);

    // The blocks smaller than the largest, and the values they hold together.
    static constexpr size_t kGrowingBlocks = std::bit_width(LargestBlock / FirstBlock) - 1;
    static constexpr size_t kGrowingValues = FirstBlock * ((size_t{1} << kGrowingBlocks) - 1);

    static constexpr size_t Capacity(size_t block) {
        return block < kGrowingBlocks ? FirstBlock << block : LargestBlock;
    }
    static constexpr size_t Start(size_t block) {
        return block < kGrowingBlocks
                   ? FirstBlock * ((size_t{1} << block) - 1)
                   : kGrowingValues + (block - kGrowingBlocks) * LargestBlock;
    }
    static constexpr size_t BlockOf(size_t index) {
        return index < kGrowingValues
                   ? static_cast<size_t>(std::bit_width(index / FirstBlock + 1)) - 1
                   : kGrowingBlocks + (index - kGrowingValues) / LargestBlock;
    }
};
