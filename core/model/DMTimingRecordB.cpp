/*
 * Reads and writes a timing record in one fixed field order; a change to either direction must be
 * made in both.
 */
#include "core/model/DMTimingRecordB.h"

#include "core/foundation/VxBuffer.h"

void CDMTimingRecordB::Read(CVxBuffer& buffer) {
    // Copied from this record because the constructor value isn't in the buffer and must survive
    // the assignment below.
    CDMTimingRecordB r(*this);
    buffer.GetUInt32(r.m_value2).GetInt16(r.m_short1).GetUInt8(r.m_byte).GetInt16(r.m_short2);
    for (uint32_t& word : r.m_words) {
        buffer.GetUInt32(word);
    }
    buffer.GetInt64(r.m_time1).GetInt64(r.m_time2).GetInt16(r.m_short3).GetInt64(r.m_time3);
    if (!buffer.Failed()) {
        *this = r;
    }
}

void CDMTimingRecordB::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_value2).PutInt16(m_short1).PutUInt8(m_byte).PutInt16(m_short2);
    for (const uint32_t word : m_words) {
        buffer.PutUInt32(word);
    }
    buffer.PutInt64(m_time1).PutInt64(m_time2).PutInt16(m_short3).PutInt64(m_time3);
}
