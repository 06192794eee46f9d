#pragma once

#include "core/foundation/GrowingBlocks.h"

#include <cstddef>
#include <memory>
#include <vector>

// Values held in blocks that never move, so that a pointer to one stays good while more are
// added: a run's passings, a million of them, each with no heap block of its own. Blocks grow
// from a few values to a fixed size, so that a short run stays small. Values are only added;
// Clear lets them all go. Each value keeps the index it was added under, so that an index of a
// million of them can hold 32-bit numbers instead of pointers. The size of the largest blocks and
// where their memory comes from are the holder's to choose.
template <typename T, size_t LargestBlock = 1024, typename Allocator = std::allocator<T>>
class CStableBlocks {
public:
    static constexpr size_t kFirstBlock = 16;
    static constexpr size_t kLargestBlock = LargestBlock;
    static_assert(kLargestBlock >= kFirstBlock && (kLargestBlock & (kLargestBlock - 1)) == 0);

    // A copy of the value at the end; the copy's place never changes.
    T& Add(const T& value) {
        if (m_blocks.empty() || m_blocks.back().size() == Layout::Capacity(m_blocks.size() - 1)) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(Layout::Capacity(m_blocks.size() - 1));
        }
        m_blocks.back().push_back(value);
        ++m_size;
        return m_blocks.back().back();
    }

    void Clear() {
        m_blocks.clear();
        m_size = 0;
    }

    size_t GetCount() const { return m_size; }

    // The value added as the index-th (from 0); the index must be below the count.
    T& operator[](size_t index) {
        const Place place = PlaceOf(index);
        return m_blocks[place.block][place.offset];
    }
    const T& operator[](size_t index) const {
        const Place place = PlaceOf(index);
        return m_blocks[place.block][place.offset];
    }

private:
    using Layout = CGrowingBlocks<kFirstBlock, kLargestBlock>;

    struct Place {
        size_t block;
        size_t offset;
    };
    static Place PlaceOf(size_t index) {
        const size_t block = Layout::BlockOf(index);
        return {block, index - Layout::Start(block)};
    }

    // Each block is filled up to the capacity its place gives it and never beyond, so its values
    // never move.
    std::vector<std::vector<T, Allocator>> m_blocks;
    size_t m_size = 0;
};
