/*
 * Carries a timeline's fields to and from named parameters and a binary buffer. Exchange loads
 * without looking at the key mask and applies it only when saving; Serialize has no such choice
 * and moves its fields in a fixed order. The flags are exchanged only in the binary form.
 */
#include "core/model/BaseTimeline.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

CBaseTimeline::~CBaseTimeline() = default;

void CBaseTimeline::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        int32_t id = 0;
        if (params.GetLong("id", id)) {
            m_id = static_cast<uint32_t>(id);
        }
        params.GetString("name", m_name);
        params.GetString("shortname", m_shortName);
        params.GetByte("order", m_order);
        params.GetDouble("distancefromsf", m_distanceFromSf);
        params.GetDouble("xpos", m_xPos);
        params.GetDouble("ypos", m_yPos);
        return;
    }
    // A mask of 0x60 saves only the two position coordinates.
    if (keyMask & 0x01) {
        params.SetUInt("id", m_id);
    }
    if (keyMask & 0x02) {
        params.SetString("name", m_name);
    }
    if (keyMask & 0x04) {
        params.SetString("shortname", m_shortName);
    }
    if (keyMask & 0x08) {
        params.SetByte("order", m_order);
    }
    if (keyMask & 0x10) {
        params.SetDouble("distancefromsf", m_distanceFromSf);
    }
    if (keyMask & 0x20) {
        params.SetDouble("xpos", m_xPos);
    }
    if (keyMask & 0x40) {
        params.SetDouble("ypos", m_yPos);
    }
}

void CBaseTimeline::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutUInt8(m_flags).PutString(m_name).PutString(m_shortName);
        buffer.PutUInt8(m_order).PutDouble(m_distanceFromSf).PutDouble(m_xPos).PutDouble(m_yPos);
        return;
    }
    // The caller must already have consumed the id, or the flags would be taken from its first
    // byte. Reading into a copy means a buffer that fails halfway can't leave this timeline with a
    // mix of old and new values.
    CBaseTimeline fields(*this);
    buffer.GetUInt8(fields.m_flags).GetString(fields.m_name).GetString(fields.m_shortName);
    buffer.GetUInt8(fields.m_order).GetDouble(fields.m_distanceFromSf);
    buffer.GetDouble(fields.m_xPos).GetDouble(fields.m_yPos);
    if (!buffer.Failed()) {
        *this = fields;
    }
}
