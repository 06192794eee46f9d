#pragma once

#include "core/foundation/StableBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Passings held by value in ascending id order, each where it was first put for as long as the
// store holds it, so that a pointer handed out stays good. A run of a day holds a million
// passings, which arrive nearly always in id order: then the blocks themselves are the order
// and no index is kept. The first passing to arrive out of order makes an index of places
// (32-bit, half a pointer), kept from then on. The size of the largest blocks and where their
// memory comes from are the holder's to choose, as the blocks' own.
template <typename Passing, size_t LargestBlock = 1024,
          typename Allocator = std::allocator<Passing>>
class CPassingStore {
public:
    size_t GetCount() const { return m_blocks.GetCount(); }

    // The passing at the position in id order; the position must be below the count.
    Passing& operator[](size_t position) { return m_blocks[SlotAt(position)]; }
    const Passing& operator[](size_t position) const { return m_blocks[SlotAt(position)]; }

    // The passing of the id, or null. A passing past the last id, as nearly every new one is,
    // is known absent without a search.
    const Passing* Find(uint32_t id) const {
        const size_t count = GetCount();
        if (count == 0 || (*this)[count - 1].GetId() < id) {
            return nullptr;
        }
        const size_t at = LowerBound(id);
        return at < GetCount() && (*this)[at].GetId() == id ? &(*this)[at] : nullptr;
    }
    Passing* Find(uint32_t id) { return const_cast<Passing*>(std::as_const(*this).Find(id)); }

    // A copy of a passing whose id the store does not hold; the copy's place never changes.
    Passing& Add(const Passing& passing) {
        const size_t count = GetCount();
        const bool inOrder = count == 0 || (*this)[count - 1].GetId() < passing.GetId();
        const size_t at = inOrder ? count : LowerBound(passing.GetId());
        if (!inOrder && m_order.empty()) {
            m_order.resize(count);
            for (size_t i = 0; i < count; ++i) {
                m_order[i] = static_cast<uint32_t>(i);
            }
        }
        Passing& added = m_blocks.Add(passing);
        if (!m_order.empty()) {
            m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(at),
                           static_cast<uint32_t>(count));
        }
        return added;
    }

    void Clear() {
        m_blocks.Clear();
        m_order.clear();
        m_order.shrink_to_fit();
    }

private:
    size_t SlotAt(size_t position) const { return m_order.empty() ? position : m_order[position]; }

    // The first position whose passing's id is not below the id.
    size_t LowerBound(uint32_t id) const {
        size_t first = 0;
        size_t count = GetCount();
        while (count > 0) {
            const size_t half = count / 2;
            if ((*this)[first + half].GetId() < id) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    }

    CStableBlocks<Passing, LargestBlock, Allocator> m_blocks;
    // The place in the blocks of each passing by id order; empty while the blocks are in order.
    std::vector<uint32_t> m_order;
};
