#pragma once

#include <map>
#include <memory>

// A walk in key order over a map of owned records that stays valid when the map changes between
// two steps: it remembers the key it stands on, not an iterator.
template <typename Key>
class CKeyedWalk {
public:
    template <typename Record>
    Record* First(std::map<Key, std::unique_ptr<Record>>& map) {
        m_ended = map.empty();
        if (m_ended) {
            return nullptr;
        }
        m_cursor = map.begin()->first;
        return map.begin()->second.get();
    }

    template <typename Record>
    Record* Next(std::map<Key, std::unique_ptr<Record>>& map) {
        if (m_ended) {
            return nullptr;
        }
        const auto next = map.upper_bound(m_cursor);
        m_ended = next == map.end();
        if (m_ended) {
            return nullptr;
        }
        m_cursor = next->first;
        return next->second.get();
    }

private:
    Key m_cursor{};
    bool m_ended = true;
};
