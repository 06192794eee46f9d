#pragma once

#include "core/comm/VxScalarCell.h"

#include <limits>

// A time in microseconds (type code 4); the largest 64-bit value is no time, whose text is empty.
class CVxZelTimeCell : public CVxScalarCell<int64_t, 25> {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CVxZelTimeCell() : CVxScalarCell(kNoTime) {}

    int64_t GetInt64() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
