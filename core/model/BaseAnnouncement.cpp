/*
 * Carries an announcement through two forms, named parameters and a binary record. Loading
 * parameters changes the fields one by one, while a binary read changes them all or not at all.
 */
#include "core/model/BaseAnnouncement.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

#include <utility>

CBaseAnnouncement::~CBaseAnnouncement() = default;

void CBaseAnnouncement::Exchange(CParameters& params, bool load, int keyMask) {
    if (!load) {
        // A mask of 5, for example, writes the id and the text but no timestamp. Loading ignores
        // the mask.
        if ((keyMask & kKeyId) != 0) {
            params.SetUInt("id", m_id);
        }
        if ((keyMask & kKeyTimestamp) != 0) {
            params.SetInt64("timestamp", m_timestamp);
        }
        if ((keyMask & kKeyText) != 0) {
            params.SetString("text", m_text);
        }
        return;
    }
    int32_t id = 0;
    if (params.GetInt("id", id)) {
        m_id = static_cast<uint32_t>(id);
    }
    params.GetInt64("timestamp", m_timestamp);
    params.GetString("text", m_text);
}

void CBaseAnnouncement::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutInt64(m_timestamp).PutUInt8(m_type).PutString(m_text);
        return;
    }
    int64_t timestamp = 0;
    uint8_t type = 0;
    std::string text;
    // Locals take the values first, so a failure in the text cannot leave a new timestamp beside
    // the old text.
    buffer.GetInt64(timestamp).GetUInt8(type).GetString(text);
    if (!buffer.Failed()) {
        m_timestamp = timestamp;
        m_type = type;
        m_text = std::move(text);
    }
}
