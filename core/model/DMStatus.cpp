/*
 * Moves a status sample to and from a buffer; both directions must keep the same field order.
 */
#include "core/model/DMStatus.h"

#include "core/foundation/VxBuffer.h"

void CDMStatus::Read(CVxBuffer& buffer) {
    // Reading into a temporary keeps a half-read sample out of this object.
    CDMStatus s;
    buffer.GetUInt32(s.m_decoderId).GetInt16(s.m_value16);
    buffer.GetBytes(s.m_bytes.data(), s.m_bytes.size());
    buffer.GetUInt32(s.m_value1).GetUInt32(s.m_value2);
    if (!buffer.Failed()) {
        *this = s;
    }
}

void CDMStatus::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_decoderId).PutInt16(m_value16);
    buffer.PutBytes(m_bytes.data(), m_bytes.size());
    buffer.PutUInt32(m_value1).PutUInt32(m_value2);
}
