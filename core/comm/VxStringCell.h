#pragma once

#include "core/comm/VxViewCell.h"

// A text cell (type code 3): the text is the value, of any length. It travels text first, then
// the style byte.
class CVxStringCell : public CVxViewCell {
public:
    void Serialize(CVxBuffer& buffer, bool read) override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;
};
