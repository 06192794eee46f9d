#pragma once

#include "core/comm/VxScalarCell.h"

// A double value (type code 2), eight bytes IEEE 754 on the wire.
class CVxMDoubleCell : public CVxScalarCell<double, 32> {
public:
    double GetDouble() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
