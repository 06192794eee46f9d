#pragma once

#include "core/comm/VxScalarCell.h"

// A date as the server numbers it (type code 7).
class CVxDateCell : public CVxScalarCell<uint32_t, 128> {
public:
    uint32_t GetDWord() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
