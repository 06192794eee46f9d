#pragma once

#include "core/comm/VxScalarCell.h"

// An unsigned 32-bit value (type code 0); GetInteger gives the same 32 bits signed.
class CVxDWordCell : public CVxScalarCell<uint32_t, 64> {
public:
    uint32_t GetDWord() const override;
    int32_t GetInteger() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
