#pragma once

#include "server/replay/RaceCasePassing.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// The passings of a race case, in file order, held compactly: a day's race is two hundred
// thousand of them, kept for the whole replay, and most give no more than a time, a timeline,
// a transponder and the decoder's signal values. Each is kept in 36 bytes; the few that give
// what the placement would otherwise find (competitor, driver, calculated bits), a flag or
// finish kind beyond its four bits or an arrival more than half an hour off their time are kept
// whole beside them.
//
// It reads like the vector it replaces: a passing comes out as a value. To edit, sort or filter
// the passings, take them as a vector and assign the vector back.
class CRaceCasePassings {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RaceCasePassing;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RaceCasePassing;

        const_iterator() = default;
        const_iterator(const CRaceCasePassings* passings, size_t at)
            : m_passings(passings), m_at(at) {}
        RaceCasePassing operator*() const { return (*m_passings)[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const CRaceCasePassings* m_passings = nullptr;
        size_t m_at = 0;
    };

    CRaceCasePassings() = default;
    CRaceCasePassings(const std::vector<RaceCasePassing>& passings) { Assign(passings); }
    CRaceCasePassings& operator=(const std::vector<RaceCasePassing>& passings) {
        Assign(passings);
        return *this;
    }

    size_t size() const { return m_packed.size(); }
    bool empty() const { return m_packed.empty(); }
    RaceCasePassing operator[](size_t at) const;
    RaceCasePassing front() const { return (*this)[0]; }
    RaceCasePassing back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(const RaceCasePassing& passing);
    void reserve(size_t count) { m_packed.reserve(count); }
    void clear();

    // What a replay reads of every passing, without unpacking it.
    uint32_t Id(size_t at) const { return m_packed[at].id; }
    int64_t Arrival(size_t at) const;

    // The passings as a plain list, to edit; assigned back whole.
    std::vector<RaceCasePassing> ToVector() const;
    void Assign(const std::vector<RaceCasePassing>& passings);

private:
    // Marks of a packed passing.
    static constexpr uint8_t kHasTimeline = 0x01;
    static constexpr uint8_t kHasTransponder = 0x02;
    static constexpr uint8_t kDeleted = 0x04;
    static constexpr uint8_t kInvalid = 0x08;
    static constexpr uint8_t kAccepted = 0x10;
    // Kept whole: `timeline` is its place in m_whole.
    static constexpr uint8_t kWhole = 0x20;

    // Four-byte words only, so that no padding is added: the time is split in two.
    struct Packed {
        uint32_t timeLow = 0;
        uint32_t timeHigh = 0;
        int32_t arrivalAfterTime = 0;
        uint32_t id = 0;
        uint32_t timeline = 0;
        uint32_t transponder = 0;
        int32_t timeCorrection = 0;
        uint16_t hits = 0;
        uint16_t strength = 0;
        uint8_t noise = 0;
        uint8_t kind = 0;
        uint8_t marks = 0;
        // The flag kind in the low four bits, the finish kind in the high four.
        uint8_t flagAndFinish = 0;
    };
    static_assert(sizeof(Packed) == 36);

    static int64_t TimeOf(const Packed& packed) {
        return static_cast<int64_t>(uint64_t{packed.timeHigh} << 32 | packed.timeLow);
    }

    std::vector<Packed> m_packed;
    std::vector<RaceCasePassing> m_whole;
};
