/*
 * Transfers a track record's id, class, lap time, date and comment through named parameters or a
 * binary buffer. The buffer form also carries the flags, which the parameter form leaves out.
 */
#include "core/model/BaseTrackRecord.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

CBaseTrackRecord::~CBaseTrackRecord() = default;

void CBaseTrackRecord::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        int32_t id = 0;
        if (params.GetLong("id", id)) {
            m_id = static_cast<uint32_t>(id);
        }
        params.GetString("class", m_class);
        params.GetInt64("laptime", m_lapTime);
        params.GetInt64("date", m_date);
        params.GetString("comment", m_comment);
        return;
    }
    // Saving is selective: 0x06 writes only the class and lap time, whereas loading above tries
    // all five keys whatever the mask.
    if (keyMask & 0x01) {
        params.SetUInt("id", m_id);
    }
    if (keyMask & 0x02) {
        params.SetString("class", m_class);
    }
    if (keyMask & 0x04) {
        params.SetInt64("laptime", m_lapTime);
    }
    if (keyMask & 0x08) {
        params.SetInt64("date", m_date);
    }
    if (keyMask & 0x10) {
        params.SetString("comment", m_comment);
    }
}

void CBaseTrackRecord::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutUInt8(m_flags).PutString(m_class);
        buffer.PutInt64(m_lapTime).PutInt64(m_date).PutString(m_comment);
        return;
    }
    // Fields are read in the order they were written, minus the id, which this copy already holds.
    // Failure is checked once at the end, before anything reaches the live record.
    CBaseTrackRecord fields(*this);
    buffer.GetUInt8(fields.m_flags).GetString(fields.m_class).GetInt64(fields.m_lapTime);
    buffer.GetInt64(fields.m_date).GetString(fields.m_comment);
    if (!buffer.Failed()) {
        *this = fields;
    }
}
