#pragma once

#include <cstdint>
#include <vector>

// The ids of the records whose details the last save wrote into the key-value store. The save
// runs inside the store's transaction; when that is rolled back, the records it wrote are marked
// changed again so that the next save writes them once more.
//
// Used only on the data manager's thread.
class CDMStoredRecords {
public:
    // store(record) writes a record's details when they changed (or always) and says whether it
    // wrote anything.
    template <class Records, class Store>
    void Save(Records& records, Store store) {
        m_ids.clear();
        for (auto& [id, record] : records) {
            if (store(*record)) {
                m_ids.push_back(id);
            }
        }
    }

    // markChanged(record) for every record of the last Save that is still in the list.
    template <class Records, class MarkChanged>
    void Forget(Records& records, MarkChanged markChanged) {
        for (const uint32_t id : m_ids) {
            const auto it = records.find(id);
            if (it != records.end()) {
                markChanged(*it->second);
            }
        }
        m_ids.clear();
    }

    void Clear() { m_ids.clear(); }

private:
    std::vector<uint32_t> m_ids;
};
