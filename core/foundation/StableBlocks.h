#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Values held in blocks that never move, so that a pointer to one stays good while more are
// added: a run's passings, a million of them, each with no heap block of its own. Blocks grow
// from a few values to a fixed size, so that a short run stays small. Values are only added;
// Clear lets them all go.
template <typename T>
class CStableBlocks {
public:
    static constexpr size_t kFirstBlock = 16;
    static constexpr size_t kLargestBlock = 1024;

    // A copy of the value at the end; the copy's place never changes.
    T& Add(const T& value) {
        if (m_blocks.empty() || m_blocks.back().size() == m_blocks.back().capacity()) {
            const size_t capacity =
                m_blocks.empty() ? kFirstBlock
                                 : std::min(kLargestBlock, m_blocks.back().capacity() * 2);
            m_blocks.emplace_back();
            m_blocks.back().reserve(capacity);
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

private:
    // Each block is filled up to the capacity reserved for it and never beyond, so its values
    // never move.
    std::vector<std::vector<T>> m_blocks;
    size_t m_size = 0;
};
