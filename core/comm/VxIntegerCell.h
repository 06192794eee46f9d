#pragma once

#include "core/comm/VxScalarCell.h"

// A signed 32-bit value (type code 1); GetDWord gives the same 32 bits unsigned.
class CVxIntegerCell : public CVxScalarCell<int32_t, 12> {
public:
    uint32_t GetDWord() const override;
    int32_t GetInteger() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
