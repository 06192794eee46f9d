#pragma once

#include "core/model/BaseTimeline.h"

// A timing line of a track the data manager keeps: the record model's timeline, made by the server's
// track so that the server's objects carry their own class.
class CDMTimeline : public CBaseTimeline {
public:
    CDMTimeline() = default;
};
