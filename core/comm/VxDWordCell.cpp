/*
 * Gives an unsigned value as it is or reinterpreted as signed (0xFFFFFFFF reads as -1).
 */
#include "core/comm/VxDWordCell.h"

uint32_t CVxDWordCell::GetDWord() const {
    return m_value;
}

int32_t CVxDWordCell::GetInteger() const {
    return static_cast<int32_t>(m_value);
}

std::unique_ptr<CVxViewCell> CVxDWordCell::CreateEmpty() const {
    return std::make_unique<CVxDWordCell>();
}
