#pragma once

#include "core/foundation/BlockPool.h"
#include "core/foundation/BlockResize.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

// Values of a plain type in one block of the block pool, one after the other: the million
// compact passings of a long run in a single array. Beyond the pool's standard sizes the block is
// mapped in huge pages and faulted in at once, and it grows by moving its pages, never by copying
// them. Where the first touch of a small page is dear, such an array costs a fraction of the
// faults of many small blocks filled one by one, and growing it while it is used (a live passing
// after a million loaded ones) costs only the new room, an eighth more. The values move when it
// grows.
//
// Used on one thread at a time.
template <typename T>
class CBlockArray {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

public:
    size_t GetCount() const { return m_count; }
    size_t GetCapacity() const { return m_capacity; }

    T& operator[](size_t index) { return Values()[index]; }
    const T& operator[](size_t index) const { return Values()[index]; }
    T* begin() { return Values(); }
    T* end() { return Values() + m_count; }
    const T* begin() const { return Values(); }
    const T* end() const { return Values() + m_count; }

    // Room for `count` values in all: a list whose length is known is taken in one step. Throws
    // std::bad_alloc when memory runs out.
    void Reserve(size_t count) {
        if (count > m_capacity) {
            Resize(count);
        }
    }
    // The room held beyond the values given back, but for `spare` more values.
    void Fit(size_t spare) {
        if (m_capacity > m_count + spare) {
            Resize(m_count + spare);
        }
    }

    // The value may be one of the array's own.
    void Add(const T& value) {
        const T copy = value;
        if (m_count == m_capacity) {
            Resize(NextCapacity());
        }
        Values()[m_count++] = copy;
    }
    // The value at the index (at most the count); those from there on move up one place.
    void Insert(size_t index, const T& value) {
        const T copy = value;
        Add(copy);
        T* values = Values();
        std::memmove(values + index + 1, values + index, (m_count - 1 - index) * sizeof(T));
        values[index] = copy;
    }

    // Every value goes, and the block with them.
    void Clear() {
        m_block.reset();
        m_count = 0;
        m_capacity = 0;
    }

private:
    static constexpr size_t kFirstCapacity = 16;

    // A small array doubles. A mapped one grows by an eighth, its pages moving and only the new
    // room faulted in: a long run's array does not take twice its memory for the next value.
    size_t NextCapacity() const {
        if (m_capacity * sizeof(T) > CBlockPool::kLargestBlockSize) {
            return m_capacity + m_capacity / 8;
        }
        return std::max<size_t>(kFirstCapacity, m_capacity * 2);
    }

    T* Values() { return reinterpret_cast<T*>(m_block.get()); }
    const T* Values() const { return reinterpret_cast<const T*>(m_block.get()); }

    void Resize(size_t capacity) {
        if (capacity > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
            throw std::bad_alloc();
        }
        const auto bytes = static_cast<uint32_t>(capacity * sizeof(T));
        const auto keep = static_cast<uint32_t>(std::min(m_count, capacity) * sizeof(T));
        if (!ResizeBlock(m_block, bytes, keep)) {
            throw std::bad_alloc();
        }
        m_capacity = capacity;
        m_count = std::min(m_count, capacity);
    }

    CBlockPool::Block m_block;
    size_t m_count = 0;
    size_t m_capacity = 0;
};
