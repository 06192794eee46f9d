#include "core/comm/VxColumn.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/VxBuffer.h"

void CVxColumn::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CVxColumn::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(m_id)
            .PutUInt8(static_cast<uint8_t>(m_group))
            .PutUInt8(static_cast<uint8_t>(m_type))
            .PutString(m_caption)
            .PutString(m_key)
            .PutInt32(m_width)
            .PutUInt8(m_format)
            .PutUInt8(m_flags);
        return;
    }
    int32_t id = 0;
    uint8_t group = 0;
    uint8_t type = 0;
    std::string caption;
    std::string key;
    int32_t width = 0;
    uint8_t format = 0;
    uint8_t flags = 0;
    buffer.GetInt32(id).GetUInt8(group).GetUInt8(type).GetString(caption).GetString(key);
    buffer.GetInt32(width).GetUInt8(format).GetUInt8(flags);
    if (buffer.Failed()) {
        return;
    }
    m_id = id;
    m_group = group;
    m_type = type;
    // The key names the column in the console's profile, which holds only UTF-8: what is no
    // UTF-8 in the peer's texts is replaced here, where they enter.
    key = SanitizeUtf8(key);
    m_caption = caption.empty() ? CLanguages::CurrentText(key) : SanitizeUtf8(caption);
    m_key = std::move(key);
    m_width = width;
    m_format = format;
    m_flags = flags;
}
