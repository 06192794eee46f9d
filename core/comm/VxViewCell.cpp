/*
 * Creates table cells by type code and gives the cell classes their shared code for moving a style
 * and a text through a buffer. The read flag picks the direction, and a failed read shows only in
 * the buffer's state.
 */
#include "core/comm/VxViewCell.h"

#include "core/comm/VxDWordCell.h"
#include "core/comm/VxDateCell.h"
#include "core/comm/VxDateTimeCell.h"
#include "core/comm/VxIntegerCell.h"
#include "core/comm/VxMDoubleCell.h"
#include "core/comm/VxRunningTimeCell.h"
#include "core/comm/VxStringCell.h"
#include "core/comm/VxTransponderCell.h"
#include "core/comm/VxZelDiffCell.h"
#include "core/comm/VxZelTimeCell.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"

CVxViewCell::~CVxViewCell() = default;

std::unique_ptr<CVxViewCell> CVxViewCell::CreateForType(uint8_t typeCode) {
    switch (typeCode) {
        case 0:
            return std::make_unique<CVxDWordCell>();
        case 1:
            return std::make_unique<CVxIntegerCell>();
        case 2:
            return std::make_unique<CVxMDoubleCell>();
        case 3:
            return std::make_unique<CVxStringCell>();
        case 4:
            return std::make_unique<CVxZelTimeCell>();
        case 5:
            return std::make_unique<CVxRunningTimeCell>();
        case 6:
            return std::make_unique<CVxZelDiffCell>();
        case 7:
            return std::make_unique<CVxDateCell>();
        case 8:
            return std::make_unique<CVxDateTimeCell>();
        case 9:
            return std::make_unique<CVxTransponderCell>();
        default:
            // A new type needs a case above and a higher kTypeCodeCount in the header.
            return nullptr;
    }
}

void CVxViewCell::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CVxViewCell::SerializeStyle(CVxBuffer& buffer, bool read) {
    if (read) {
        // Read into a local first, so a failed read leaves the old style in place.
        uint8_t style = 0;
        buffer.GetUInt8(style);
        if (!buffer.Failed()) {
            m_style = style;
        }
    } else {
        // Only the low eight bits go out: a style of 0x105 is written as 5.
        buffer.PutUInt8(static_cast<uint8_t>(m_style));
    }
}

void CVxViewCell::SerializeText(CVxBuffer& buffer, bool read, size_t maxBytes) {
    if (!read) {
        buffer.PutString(m_text);
        return;
    }
    buffer.GetString(m_text);
    // The limit counts bytes and applies to reading alone. With maxBytes 5 and three two-byte
    // characters, a cut at 5 would split the third, so 4 bytes stay.
    if (m_text.size() > maxBytes) {
        m_text.resize(Utf8Prefix(m_text, maxBytes));
    }
}
