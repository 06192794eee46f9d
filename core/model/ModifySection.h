#pragma once

#include "core/model/BaseSection.h"

// A pending change of a section record: a new record with the defaults, or one that took every
// field of a live record through the base's copy.
class CModifySection : public CBaseSection {
public:
    CModifySection();
    ~CModifySection() override;
};
