/*
 * Reads and writes a timing record in one fixed field order, in which time B comes before time A.
 */
#include "core/model/DMTimingRecordA.h"

#include "core/foundation/VxBuffer.h"

void CDMTimingRecordA::Read(CVxBuffer& buffer) {
    // Starts as a copy of this record so that the two constructor values, which aren't read here,
    // survive the assignment below.
    CDMTimingRecordA r(*this);
    buffer.GetInt16(r.m_short1).GetInt64(r.m_timeB).GetInt64(r.m_timeA).GetInt16(r.m_short2);
    buffer.GetInt64(r.m_value64);
    for (uint32_t& word : r.m_words) {
        buffer.GetUInt32(word);
    }
    if (!buffer.Failed()) {
        *this = r;
    }
}

void CDMTimingRecordA::Write(CVxBuffer& buffer) const {
    buffer.PutInt16(m_short1).PutInt64(m_timeB).PutInt64(m_timeA).PutInt16(m_short2);
    buffer.PutInt64(m_value64);
    for (const uint32_t word : m_words) {
        buffer.PutUInt32(word);
    }
}

void CDMTimingRecordA::ResetTime(bool timeA) {
    (timeA ? m_timeA : m_timeB) = kNoTime;
}
