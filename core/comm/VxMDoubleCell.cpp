/*
 * Hands out the stored double and creates cells starting at 0.0.
 */
#include "core/comm/VxMDoubleCell.h"

double CVxMDoubleCell::GetDouble() const {
    return m_value;
}

std::unique_ptr<CVxViewCell> CVxMDoubleCell::CreateEmpty() const {
    return std::make_unique<CVxMDoubleCell>();
}
