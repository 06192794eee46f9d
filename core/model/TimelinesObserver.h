#pragma once

#include "core/model/Observer.h"
#include "core/model/TimelinesSubject.h"

#include <cstdint>

class CBaseTimeline;

// A class that shows timelines derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTimelinesObserver : public CObserver<CTimelinesSubject, CTimelinesObserver> {
public:
    ~CTimelinesObserver() override { DetachFromAll(); }

    virtual void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                                    CTimelinesSubject* subject) = 0;
};
