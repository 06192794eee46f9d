/*
 * Moves a column group's id and key through a buffer and derives the caption from the key on
 * reading.
 */
#include "core/comm/VxColumnGroup.h"

#include "core/foundation/Languages.h"
#include "core/foundation/VxBuffer.h"

void CVxColumnGroup::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CVxColumnGroup::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt8(static_cast<uint8_t>(m_id)).PutString(m_key);
        return;
    }
    uint8_t id = 0;
    std::string key;
    buffer.GetUInt8(id).GetString(key);
    if (buffer.Failed()) {
        return;
    }
    m_id = id;
    // Looked up before the move below, which leaves key with unspecified content.
    m_caption = CLanguages::CurrentText(key);
    m_key = std::move(key);
}
