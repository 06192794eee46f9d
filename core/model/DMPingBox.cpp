/*
 * Reads a box's values into a copy, which replaces the record only when the whole read succeeds
 * and carries the name over unchanged.
 */
#include "core/model/DMPingBox.h"

#include "core/foundation/VxBuffer.h"

void CDMPingBox::Read(CVxBuffer& buffer) {
    CDMPingBox b(*this);
    buffer.GetUInt32(b.m_deviceNumber).GetInt64(b.m_time1).GetInt64(b.m_time2);
    buffer.GetInt64(b.m_time3).GetInt16(b.m_value1).GetInt16(b.m_value2).GetInt16(b.m_value3);
    buffer.GetUInt8(b.m_byte1).GetUInt32(b.m_value32).GetUInt8(b.m_byte2).GetUInt8(b.m_byte3);
    if (!buffer.Failed()) {
        *this = b;
    }
}
