#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseViewRow;

// A view's rows by row id, in one array: open addressing with linear probing, no node per row.
// A rebuild empties and refills it with thousands of rows; emptying keeps the array, so the next
// rebuild allocates nothing. Any 32-bit id is a key; an empty slot is one without a row.
//
// Used on the thread of its view.
class CRowIdMap {
public:
    CRowIdMap() = default;

    CBaseViewRow* Find(uint32_t rowId) const;
    // Enters the row under the id, in place of a row the id held.
    void Set(uint32_t rowId, CBaseViewRow* row);
    // Takes the id out when it holds this very row; a newer row of the id stays.
    void Erase(uint32_t rowId, const CBaseViewRow* row);
    // Every entry goes; the array stays for the next rows.
    void Clear();
    size_t GetCount() const { return m_count; }

private:
    struct Slot {
        uint32_t rowId = 0;
        CBaseViewRow* row = nullptr;
    };

    size_t Home(uint32_t rowId) const;
    // The slot of the id, or the empty slot where the probe for it ends.
    size_t Probe(uint32_t rowId) const;
    void Grow();

    // A power of two, at least twice the count; empty until the first row.
    std::vector<Slot> m_slots;
    size_t m_count = 0;
    unsigned m_shift = 64;
};
