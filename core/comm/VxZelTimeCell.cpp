/*
 * Gives a time cell's value as a 64-bit integer and makes empty cells of the same type.
 */
#include "core/comm/VxZelTimeCell.h"

int64_t CVxZelTimeCell::GetInt64() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxZelTimeCell::CreateEmpty() const {
    return std::make_unique<CVxZelTimeCell>();
}
