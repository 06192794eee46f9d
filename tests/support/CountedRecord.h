#pragma once

#include <cstdint>

// A record that counts the live objects of its kind, to show which container deletes what.
class CountedRecord {
public:
    CountedRecord() { ++s_alive; }
    CountedRecord(const CountedRecord& other) : m_id(other.m_id) { ++s_alive; }
    CountedRecord& operator=(const CountedRecord&) = default;
    virtual ~CountedRecord() { --s_alive; }

    static int Alive() { return s_alive; }

    uint32_t m_id = 0;

private:
    static inline int s_alive = 0;
};
