#pragma once

#include "core/model/BaseTimeline.h"

// A pending change of a timeline record: a new record with the defaults, or one that took every
// field of a live record through the base's copy.
class CModifyTimeline : public CBaseTimeline {
public:
    CModifyTimeline();
    ~CModifyTimeline() override;
};
