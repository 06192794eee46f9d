#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The newest items of an endless stream, at most a fixed number: once full, each new item takes
// the place of the oldest. Index 0 is the oldest item kept. The storage is allocated as items
// come and never grows past the capacity.
template <typename T>
class BoundedRing {
public:
    explicit BoundedRing(size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

    // True when the oldest item was dropped to make room.
    bool Push(T item) {
        if (m_items.size() < m_capacity) {
            m_items.push_back(std::move(item));
            return false;
        }
        m_items[m_head] = std::move(item);
        m_head = (m_head + 1) % m_capacity;
        return true;
    }
    void Clear() {
        m_items.clear();
        m_head = 0;
    }
    size_t Size() const { return m_items.size(); }
    size_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_items.empty(); }
    // Index 0 is the oldest; the caller keeps index below Size().
    const T& At(size_t index) const { return m_items[(m_head + index) % m_items.size()]; }

private:
    size_t m_capacity;
    std::vector<T> m_items;
    size_t m_head = 0;  // the oldest item once full
};
