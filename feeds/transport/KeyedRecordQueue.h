#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The records waiting for a slow output, one per key: a newer record replaces a waiting one of
// the same key, and the smallest key leaves first. The key says both what a record is (so that
// only its latest version waits) and how urgent it is (its high bits). It counts the bytes that
// wait, for the output's status.
//
// Not thread-safe: its owner guards it.
template <typename Key>
class CKeyedRecordQueue {
public:
    // Puts the record under the key, replacing the one waiting there.
    void Put(Key key, std::string record) {
        auto [entry, inserted] = m_records.try_emplace(key);
        if (!inserted) {
            m_bytes -= static_cast<int64_t>(entry->second.size());
        }
        m_bytes += static_cast<int64_t>(record.size());
        entry->second = std::move(record);
    }

    // Takes the record of the smallest key; false when nothing waits.
    bool Take(std::string& record) {
        if (m_records.empty()) {
            return false;
        }
        auto first = m_records.begin();
        record = std::move(first->second);
        m_records.erase(first);
        m_bytes -= static_cast<int64_t>(record.size());
        return true;
    }

    void Clear() {
        m_records.clear();
        m_bytes = 0;
    }

    bool IsEmpty() const { return m_records.empty(); }
    size_t GetCount() const { return m_records.size(); }
    int64_t GetBytes() const { return m_bytes; }

private:
    std::map<Key, std::string> m_records;
    int64_t m_bytes = 0;
};
