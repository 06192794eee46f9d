/*
 * Reads a request's status form and writes its request form, two layouts that differ after the
 * payload.
 */
#include "core/model/DM2WayMessage.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

void CDM2WayMessage::Read(CVxBuffer& buffer) {
    // Starting from a copy keeps the kind and time-out, which the status form does not carry.
    CDM2WayMessage m(*this);
    buffer.GetUInt32(m.m_decoder).GetUInt32(m.m_target).GetUInt32(m.m_number);
    buffer.GetUInt16(m.m_status).GetByteVector(m.m_payload).GetUInt32(m.m_parameter);
    buffer.GetInt64(m.m_statusTime);
    if (!buffer.Failed()) {
        *this = std::move(m);
    }
}

void CDM2WayMessage::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_decoder).PutUInt32(m_target).PutUInt32(m_number).PutUInt16(m_status);
    buffer.PutByteVector(m_payload).PutUInt8(m_kind).PutInt64(m_timeout);
}
