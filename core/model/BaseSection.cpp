/*
 * Moves a section's fields to and from named parameters through Exchange, and to and from a binary
 * buffer through Serialize. Exchange can write a subset picked by key mask, while Serialize
 * handles its fields in one fixed sequence. The flags pass through the buffer alone, and the two
 * list positions through neither.
 */
#include "core/model/BaseSection.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

CBaseSection::~CBaseSection() = default;

void CBaseSection::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        params.GetByte("id", m_id);
        params.GetString("name", m_name);
        params.GetString("shortname", m_shortName);
        params.GetDouble("length", m_length);
        params.GetByte("order", m_order);
        int32_t id = 0;
        // The id goes through a signed temporary and is stored only when GetLong succeeds, so a
        // failed lookup leaves the current timeline link in place.
        if (params.GetLong("entrytimelineid", id)) {
            m_entryTimelineId = static_cast<uint32_t>(id);
        }
        if (params.GetLong("exittimelineid", id)) {
            m_exitTimelineId = static_cast<uint32_t>(id);
        }
        params.GetInt64("stoptimeout", m_stopTimeout);
        return;
    }
    // A mask of 0x60 writes just the two timeline ids; the default of -1 has all bits set.
    if (keyMask & 0x01) {
        params.SetByte("id", m_id);
    }
    if (keyMask & 0x02) {
        params.SetString("name", m_name);
    }
    if (keyMask & 0x04) {
        params.SetString("shortname", m_shortName);
    }
    if (keyMask & 0x08) {
        params.SetDouble("length", m_length);
    }
    if (keyMask & 0x10) {
        params.SetByte("order", m_order);
    }
    if (keyMask & 0x20) {
        params.SetUInt("entrytimelineid", m_entryTimelineId);
    }
    if (keyMask & 0x40) {
        params.SetUInt("exittimelineid", m_exitTimelineId);
    }
    if (keyMask & 0x80) {
        params.SetInt64("stoptimeout", m_stopTimeout);
    }
}

void CBaseSection::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt8(m_id).PutUInt8(m_flags).PutString(m_name).PutString(m_shortName);
        buffer.PutDouble(m_length).PutUInt32(m_entryTimelineId).PutUInt32(m_exitTimelineId);
        buffer.PutUInt8(m_order).PutInt64(m_stopTimeout);
        return;
    }
    // Starting from a copy of this section keeps the id and list positions, which the buffer read
    // doesn't supply, through the final assignment.
    CBaseSection fields(*this);
    buffer.GetUInt8(fields.m_flags).GetString(fields.m_name).GetString(fields.m_shortName);
    buffer.GetDouble(fields.m_length).GetUInt32(fields.m_entryTimelineId);
    buffer.GetUInt32(fields.m_exitTimelineId).GetUInt8(fields.m_order);
    buffer.GetInt64(fields.m_stopTimeout);
    if (!buffer.Failed()) {
        *this = fields;
    }
}
