#pragma once

#include "core/model/BaseRun.h"

// A pending change of a run: a new run with the defaults, or a copy of a live run taken through
// the base's copy assignment.
class CModifyRun : public CBaseRun {
public:
    CModifyRun();
    ~CModifyRun() override;

    using CBaseRun::operator=;
};
