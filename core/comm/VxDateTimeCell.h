#pragma once

#include "core/comm/VxScalarCell.h"

// A date and time as the server numbers it (type code 8).
class CVxDateTimeCell : public CVxScalarCell<uint32_t, 128> {
public:
    uint32_t GetDWord() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
