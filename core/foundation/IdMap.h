#pragma once

#include "core/foundation/LargeBlockAllocator.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Values by 32-bit id in one array: open addressing with linear probing, no node per entry. A
// view's rows or a run's million lap rows by their ids are looked up without a heap block each.
// Any 32-bit id is a key; `kEmpty` marks an empty slot and is never held as a value. Emptying
// keeps the array, so that the next fill allocates nothing.
//
// Used on one thread at a time.
template <typename Value, Value kEmpty>
class CIdMap {
public:
    Value Find(uint32_t id) const {
        if (m_count == 0) {
            return kEmpty;
        }
        return m_slots[Probe(id)].value;
    }

    // Enters the value under the id, in place of a value the id held.
    void Set(uint32_t id, Value value) {
        if (value == kEmpty) {
            return;
        }
        if ((m_count + 1) * 2 > m_slots.size()) {
            Resize(std::max(kFirstSize, m_slots.size() * 2));
        }
        Slot& slot = m_slots[Probe(id)];
        if (slot.value == kEmpty) {
            ++m_count;
        }
        slot = {id, value};
    }

    // Enters the value under the id, as Set, and gives the value the id held before (kEmpty
    // when none): one probe where Find and Set would take two.
    Value Exchange(uint32_t id, Value value) {
        if (value == kEmpty) {
            return Find(id);
        }
        if ((m_count + 1) * 2 > m_slots.size()) {
            Resize(std::max(kFirstSize, m_slots.size() * 2));
        }
        Slot& slot = m_slots[Probe(id)];
        const Value held = slot.value;
        if (held == kEmpty) {
            ++m_count;
        }
        slot = {id, value};
        return held;
    }

    // Takes the id out when it holds this very value; a newer value of the id stays.
    void Erase(uint32_t id, Value value) {
        if (m_count == 0) {
            return;
        }
        const size_t mask = m_slots.size() - 1;
        size_t hole = Probe(id);
        if (m_slots[hole].value == kEmpty || m_slots[hole].value != value) {
            return;
        }
        m_slots[hole] = Slot();
        --m_count;
        // Entries after the hole whose probe passed it move back into it, so that every probe
        // still reaches its entry before an empty slot.
        for (size_t index = (hole + 1) & mask; m_slots[index].value != kEmpty;
             index = (index + 1) & mask) {
            const size_t home = Home(m_slots[index].id);
            const bool passesHole = ((index - home) & mask) >= ((index - hole) & mask);
            if (passesHole) {
                m_slots[hole] = m_slots[index];
                m_slots[index] = Slot();
                hole = index;
            }
        }
    }

    // Room for `count` entries without growing: a list that announces its size is entered
    // without rebuilding the array on the way.
    void Reserve(size_t count) {
        const size_t size = std::bit_ceil(std::max(kFirstSize, count * 2));
        if (size > m_slots.size()) {
            Resize(size);
        }
    }

    // Every entry goes; the array stays for the next ones.
    void Clear() {
        if (m_count != 0) {
            std::fill(m_slots.begin(), m_slots.end(), Slot());
            m_count = 0;
        }
    }

    // Every entry goes, and the array with them.
    void Release() {
        m_slots = std::vector<Slot, CLargeBlockAllocator<Slot>>();
        m_count = 0;
        m_shift = 64;
    }

    size_t GetCount() const { return m_count; }

private:
    static constexpr size_t kFirstSize = 16;
    // Ids are mostly consecutive (passing ids, a list's row ids): eight of them in a row share a
    // group of slots side by side, so that entering or finding a list of them touches memory a
    // cache line at a time rather than a slot at a time; the groups are spread evenly by
    // Fibonacci hashing.
    static constexpr unsigned kGroupBits = 3;
    static constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;
    static_assert(kFirstSize >> kGroupBits >= 2);

    struct Slot {
        uint32_t id = 0;
        Value value = kEmpty;
    };

    size_t Home(uint32_t id) const {
        const uint64_t group = id >> kGroupBits;
        const auto home = static_cast<size_t>((group * kSpread) >> (m_shift + kGroupBits));
        return (home << kGroupBits) | (id & ((1u << kGroupBits) - 1));
    }

    // The slot of the id, or the empty slot where the probe for it ends.
    size_t Probe(uint32_t id) const {
        const size_t mask = m_slots.size() - 1;
        size_t index = Home(id);
        while (m_slots[index].value != kEmpty && m_slots[index].id != id) {
            index = (index + 1) & mask;
        }
        return index;
    }

    // `size` a power of two above twice the count.
    void Resize(size_t size) {
        std::vector<Slot, CLargeBlockAllocator<Slot>> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot());
        m_shift = 64 - static_cast<unsigned>(std::countr_zero(size));
        for (const Slot& slot : old) {
            if (slot.value != kEmpty) {
                m_slots[Probe(slot.id)] = slot;
            }
        }
    }

    // A power of two, at least twice the count; empty until the first entry. A million entries
    // take 16 MB, in huge pages.
    std::vector<Slot, CLargeBlockAllocator<Slot>> m_slots;
    size_t m_count = 0;
    unsigned m_shift = 64;
};
