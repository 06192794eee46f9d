/*
 * Hands out the stored date-time number unchanged and creates zero-valued cells.
 */
#include "core/comm/VxDateTimeCell.h"

uint32_t CVxDateTimeCell::GetDWord() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxDateTimeCell::CreateEmpty() const {
    return std::make_unique<CVxDateTimeCell>();
}
