/*
 * Hands out the stored date number unchanged and creates cells holding zero.
 */
#include "core/comm/VxDateCell.h"

uint32_t CVxDateCell::GetDWord() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxDateCell::CreateEmpty() const {
    return std::make_unique<CVxDateCell>();
}
