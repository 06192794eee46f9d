/*
 * Writes a loop trigger as a fixed run of binary fields and reads it back in the same order.
 */
#include "core/model/DMLoopTrigger.h"

#include "core/foundation/VxBuffer.h"

CDMLoopTrigger::~CDMLoopTrigger() = default;

void CDMLoopTrigger::Exchange(CParameters&, bool, int) {}

void CDMLoopTrigger::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        // Two 64-bit times, four 32-bit values, two doubles, then 16 and 32 bits: 16 + 16 + 16 + 2
        // + 4 = 54 bytes, which kPackedSize must match.
        buffer.PutInt64(m_utcTime).PutInt64(m_timeOfDay).PutUInt32(m_number).PutUInt32(m_valueA);
        buffer.PutUInt32(m_code).PutUInt32(m_valueB).PutDouble(m_strength);
        buffer.PutDouble(m_temperature).PutUInt16(m_valueC).PutUInt32(m_decoderId);
        return;
    }
    CDMLoopTrigger t(*this);
    buffer.GetInt64(t.m_utcTime).GetInt64(t.m_timeOfDay).GetUInt32(t.m_number);
    buffer.GetUInt32(t.m_valueA).GetUInt32(t.m_code).GetUInt32(t.m_valueB);
    buffer.GetDouble(t.m_strength).GetDouble(t.m_temperature).GetUInt16(t.m_valueC);
    buffer.GetUInt32(t.m_decoderId);
    if (!buffer.Failed()) {
        *this = t;
    }
}
