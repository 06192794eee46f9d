/*
 * Keeps view rows in one open-addressed slot array, where a null row marks an empty slot. Set,
 * Find and Erase share Probe, which starts at the id's home slot and steps forward until it meets
 * the id or an empty slot. That search ends only because Set grows the array before it is more
 * than half full.
 */
#include "server/views/RowIdMap.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kFirstSize = 16;
// Fibonacci hashing: row ids are mostly consecutive passing ids, which this spreads evenly.
constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;

}  // namespace

size_t CRowIdMap::Home(uint32_t rowId) const {
    return static_cast<size_t>((rowId * kSpread) >> m_shift);
}

size_t CRowIdMap::Probe(uint32_t rowId) const {
    const size_t mask = m_slots.size() - 1;
    size_t index = Home(rowId);
    while (m_slots[index].row != nullptr && m_slots[index].rowId != rowId) {
        index = (index + 1) & mask;
    }
    return index;
}

CBaseViewRow* CRowIdMap::Find(uint32_t rowId) const {
    // Also covers the array that has no slots yet, where Probe would have nothing to index.
    if (m_count == 0) {
        return nullptr;
    }
    return m_slots[Probe(rowId)].row;
}

void CRowIdMap::Set(uint32_t rowId, CBaseViewRow* row) {
    if (row == nullptr) {
        return;
    }
    // At most half the slots are used: 16 slots take 8 rows, and with 8 stored the next Set grows
    // to 32 first.
    if ((m_count + 1) * 2 > m_slots.size()) {
        Grow();
    }
    Slot& slot = m_slots[Probe(rowId)];
    if (slot.row == nullptr) {
        ++m_count;
    }
    slot = {rowId, row};
}

void CRowIdMap::Erase(uint32_t rowId, const CBaseViewRow* row) {
    if (m_count == 0) {
        return;
    }
    const size_t mask = m_slots.size() - 1;
    size_t hole = Probe(rowId);
    // An id that now belongs to another row stays, so a late Erase cannot drop its successor.
    if (m_slots[hole].row == nullptr || m_slots[hole].row != row) {
        return;
    }
    m_slots[hole] = Slot();
    --m_count;
    // Entries after the hole whose probe passed it move back into it, so that every probe still
    // reaches its entry before an empty slot.
    for (size_t index = (hole + 1) & mask; m_slots[index].row != nullptr;
         index = (index + 1) & mask) {
        const size_t home = Home(m_slots[index].rowId);
        // Distances wrap with the mask. With 16 slots and the hole at 15, an entry at 1 with home
        // 14 is 3 from home and 2 from the hole, so it moves; with home 0 it stays.
        const bool passesHole = ((index - home) & mask) >= ((index - hole) & mask);
        if (passesHole) {
            m_slots[hole] = m_slots[index];
            m_slots[index] = Slot();
            hole = index;
        }
    }
}

void CRowIdMap::Clear() {
    if (m_count != 0) {
        std::fill(m_slots.begin(), m_slots.end(), Slot());
        m_count = 0;
    }
}

void CRowIdMap::Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    const size_t size = std::max(kFirstSize, old.size() * 2);
    m_slots.assign(size, Slot());
    // Home keeps the top bits of the product: 16 slots give a shift of 60 and indexes 0 to 15. The
    // size must stay a power of two for this and for the mask.
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(size));
    m_count = 0;
    for (const Slot& slot : old) {
        if (slot.row != nullptr) {
            m_slots[Probe(slot.rowId)] = slot;
            ++m_count;
        }
    }
}
