/*
 * Moves a terminal to and from a buffer; Write puts the id first, which Read expects to be already
 * taken.
 */
#include "core/model/IOTerminal.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

void CIOTerminal::Read(CVxBuffer& buffer) {
    std::string name;
    std::string description;
    buffer.GetString(name).GetString(description);
    if (!buffer.Failed()) {
        m_name = std::move(name);
        m_description = std::move(description);
    }
}

void CIOTerminal::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_id).PutString(m_name).PutString(m_description);
}
