#pragma once

#include "core/comm/VxScalarCell.h"

#include <limits>

// A gap in the server's difference form (type code 6): microseconds, or a lap count in the bits
// above bit 47; the largest 64-bit value is no gap, whose text is empty.
class CVxZelDiffCell : public CVxScalarCell<int64_t, 20> {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CVxZelDiffCell() : CVxScalarCell(kNoTime) {}

    int64_t GetInt64() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
