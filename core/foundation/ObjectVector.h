#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

// An ordered list of pointers with a built-in cursor. It never owns its elements: emptying or
// destroying it frees only its own storage. It may hold null pointers and duplicates.
//
// The standard walk is GetFirst, then GetNext while the element is not null; it therefore ends
// at the first null element. Walks that must visit every slot step an index up to GetCount.
// The cursor belongs to the vector, so walks of one vector cannot be nested.
template <typename T>
class CObjectVector {
public:
    CObjectVector() = default;
    virtual ~CObjectVector() = default;
    CObjectVector(const CObjectVector&) = default;
    CObjectVector& operator=(const CObjectVector&) = default;

    size_t GetCount() const { return m_elements.size(); }

    // The element at the index, which becomes the cursor; null (cursor unchanged) when the
    // index is at or beyond the count.
    T* GetAt(size_t index) {
        if (index >= m_elements.size()) {
            return nullptr;
        }
        m_next = index + 1;
        return m_elements[index];
    }

    // The first element, which becomes the cursor; null when the vector is empty.
    T* GetFirst() { return GetAt(0); }

    // The element after the cursor, which becomes the cursor; null at the end of the list or
    // when no walk has begun.
    T* GetNext() {
        if (m_next >= m_elements.size()) {
            return nullptr;
        }
        return m_elements[m_next++];
    }

    void Add(T* element) { m_elements.push_back(element); }

    // Puts the element before the one at the index, or at the end for an index at or beyond the
    // count; the cursor stays at its index.
    void InsertAt(size_t index, T* element) {
        m_elements.insert(
            m_elements.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_elements.size())),
            element);
    }

    // Removes the element at the index, keeping the others in order; the object is not deleted.
    // Nothing for an index at or beyond the count.
    void RemoveAt(size_t index) {
        if (index < m_elements.size()) {
            m_elements.erase(m_elements.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    // The index of the first element equal to the pointer, or -1.
    std::ptrdiff_t Find(const T* element) const {
        const auto it = std::find(m_elements.begin(), m_elements.end(), element);
        return it == m_elements.end() ? -1 : it - m_elements.begin();
    }

    // Removes the first element equal to the pointer, keeping the others in order; the object is
    // not deleted. False when the pointer is not there.
    bool Remove(const T* element) {
        const auto it = std::find(m_elements.begin(), m_elements.end(), element);
        if (it == m_elements.end()) {
            return false;
        }
        m_elements.erase(it);
        return true;
    }

    // Empties the list but keeps its storage, so that a list filled again does not allocate.
    void RemoveAll() {
        m_elements.clear();
        m_next = kNoWalk;
    }

    // Deletes every element once (null entries and repeated pointers are skipped), then empties
    // the list.
    void DeleteAll() {
        std::unordered_set<T*> deleted;
        for (T* element : m_elements) {
            if (element && deleted.insert(element).second) {
                delete element;
            }
        }
        RemoveAll();
    }

private:
    static constexpr size_t kNoWalk = static_cast<size_t>(-1);

    std::vector<T*> m_elements;
    size_t m_next = kNoWalk;  // index of the element GetNext returns
};
