/*
 * Gives a gap cell's value as a 64-bit integer and makes empty cells of the same type.
 */
#include "core/comm/VxZelDiffCell.h"

int64_t CVxZelDiffCell::GetInt64() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxZelDiffCell::CreateEmpty() const {
    return std::make_unique<CVxZelDiffCell>();
}
