#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseTimeline;
class CTimelinesObserver;

// The timelines of a track. Observers derive from CTimelinesObserver and attach to it.
class CTimelinesSubject : public CSubject<CTimelinesSubject, CTimelinesObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CTimelinesSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber);
};
