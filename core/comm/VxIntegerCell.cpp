/*
 * Gives a signed value as it is or as unsigned bits (-1 reads as 4294967295).
 */
#include "core/comm/VxIntegerCell.h"

uint32_t CVxIntegerCell::GetDWord() const {
    return static_cast<uint32_t>(m_value);
}

int32_t CVxIntegerCell::GetInteger() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxIntegerCell::CreateEmpty() const {
    return std::make_unique<CVxIntegerCell>();
}
