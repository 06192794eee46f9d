#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Championship {

// An ordered list that owns its elements, with a cursor for the walks of the championship's
// windows (forwards and backwards). Removing an element deletes it. The cursor belongs to the
// list, so walks of one list cannot be nested; code that walks while something else may walk
// uses GetAt or Items instead.
template <typename T>
class COwnedVector {
public:
    COwnedVector() = default;
    COwnedVector(const COwnedVector&) = delete;
    COwnedVector& operator=(const COwnedVector&) = delete;

    size_t GetCount() const { return m_elements.size(); }
    bool IsEmpty() const { return m_elements.empty(); }

    // The element at the index, null beyond the end; the cursor does not move.
    T* GetAt(size_t index) const {
        return index < m_elements.size() ? m_elements[index].get() : nullptr;
    }

    // Walks: each returns the element the cursor lands on, null (cursor past the end) when none.
    T* GetFirst() { return MoveTo(0); }
    T* GetNext() { return m_cursor == kNoWalk ? nullptr : MoveTo(m_cursor + 1); }
    T* GetLast() { return m_elements.empty() ? nullptr : MoveTo(m_elements.size() - 1); }
    T* GetPrevious() {
        if (m_cursor == kNoWalk || m_cursor == 0 || m_cursor > m_elements.size()) {
            m_cursor = kNoWalk;
            return nullptr;
        }
        return MoveTo(m_cursor - 1);
    }

    // Appends the element and returns it.
    T* Add(std::unique_ptr<T> element) {
        m_elements.push_back(std::move(element));
        return m_elements.back().get();
    }

    // The index of the element, or -1 when the list does not hold it.
    std::ptrdiff_t Find(const T* element) const {
        const auto it = std::find_if(m_elements.begin(), m_elements.end(),
                                     [element](const auto& held) { return held.get() == element; });
        return it == m_elements.end() ? -1 : it - m_elements.begin();
    }

    // Deletes the element and removes it, keeping the others in order; false (nothing happens)
    // when the list does not hold it.
    bool Delete(const T* element) {
        const std::ptrdiff_t index = Find(element);
        if (index < 0) {
            return false;
        }
        m_elements.erase(m_elements.begin() + index);
        m_cursor = kNoWalk;
        return true;
    }

    void DeleteAll() {
        m_elements.clear();
        m_cursor = kNoWalk;
    }

    // The elements themselves, for the algorithms that reorder them.
    std::vector<std::unique_ptr<T>>& Items() { return m_elements; }
    const std::vector<std::unique_ptr<T>>& Items() const { return m_elements; }

private:
    static constexpr size_t kNoWalk = static_cast<size_t>(-1);

    T* MoveTo(size_t index) {
        if (index >= m_elements.size()) {
            m_cursor = kNoWalk;
            return nullptr;
        }
        m_cursor = index;
        return m_elements[index].get();
    }

    std::vector<std::unique_ptr<T>> m_elements;
    size_t m_cursor = kNoWalk;
};

}  // namespace Championship
