/*
 * Carries one merge cell over the wire as a fixed sequence of fields, the same for writing and
 * reading, with the text last.
 */
#include "core/model/BaseMergeCell.h"

#include "core/foundation/VxBuffer.h"

CBaseMergeCell::~CBaseMergeCell() = default;

void CBaseMergeCell::Exchange(CParameters&, bool, int) {}

void CBaseMergeCell::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_runId).PutUInt32(m_secondId).PutInt16(m_rank).PutInt64(m_timeA);
        buffer.PutInt16(m_countA).PutDouble(m_valueA).PutInt64(m_timeB).PutInt16(m_countB);
        buffer.PutDouble(m_valueB).PutInt16(m_countC).PutInt64(m_timeC).PutDouble(m_valueC);
        buffer.PutDouble(m_valueD).PutString(m_text);
        return;
    }
    // Reading into a copy keeps the cell whole when the buffer runs short. The order must mirror
    // the writes above, not the member declarations: m_valueA comes before m_timeB, and m_valueC
    // before m_valueD.
    CBaseMergeCell f(*this);
    buffer.GetUInt32(f.m_runId).GetUInt32(f.m_secondId).GetInt16(f.m_rank).GetInt64(f.m_timeA);
    buffer.GetInt16(f.m_countA).GetDouble(f.m_valueA).GetInt64(f.m_timeB).GetInt16(f.m_countB);
    buffer.GetDouble(f.m_valueB).GetInt16(f.m_countC).GetInt64(f.m_timeC).GetDouble(f.m_valueC);
    buffer.GetDouble(f.m_valueD).GetString(f.m_text);
    if (!buffer.Failed()) {
        *this = f;
    }
}
