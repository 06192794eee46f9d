#pragma once

#include <cstddef>
#include <map>

// Pointers by key, in ascending key order, with a built-in cursor. It never owns its objects:
// emptying or destroying it frees only its own entries.
//
// A walk with GetFirst and GetNext visits the objects in ascending key order and ends at the
// first null object. Removing the entry at the cursor during a walk is safe. The cursor belongs
// to the map, so walks of one map cannot be nested.
template <typename K, typename T>
class CObjectMap {
public:
    CObjectMap() = default;
    virtual ~CObjectMap() = default;
    // A copy holds the same entries and has no walk of its own yet.
    CObjectMap(const CObjectMap& other) : m_entries(other.m_entries), m_next(m_entries.end()) {}
    CObjectMap& operator=(const CObjectMap& other) {
        if (this != &other) {
            m_entries = other.m_entries;
            m_next = m_entries.end();
        }
        return *this;
    }

    size_t GetCount() const { return m_entries.size(); }

    // The object stored under the key, or null when the key is absent.
    T* Lookup(const K& key) const {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : it->second;
    }

    // Stores the pointer under the key, replacing the one stored before (which is not deleted).
    void SetAt(const K& key, T* object) { m_entries[key] = object; }

    // Removes the key's entry when present; the object is not deleted.
    void RemoveKey(const K& key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            return;
        }
        if (it == m_next) {
            m_next = m_entries.erase(it);
        } else {
            m_entries.erase(it);
        }
    }

    // The object of the smallest key, which becomes the cursor; null when the map is empty.
    T* GetFirst() {
        m_next = m_entries.begin();
        return GetNext();
    }

    // The object of the next larger key, which becomes the cursor; null past the largest key or
    // when no walk has begun.
    T* GetNext() {
        if (m_next == m_entries.end()) {
            return nullptr;
        }
        return (m_next++)->second;
    }

    void RemoveAll() {
        m_entries.clear();
        m_next = m_entries.end();
    }

private:
    using Entries = std::map<K, T*>;

    Entries m_entries;
    typename Entries::iterator m_next = m_entries.end();  // entry GetNext returns
};
