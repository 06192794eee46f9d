#pragma once

#include "core/model/EventsSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

class CBaseEvent;

// A class that shows events derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CEventsObserver : public CObserver<CEventsSubject, CEventsObserver> {
public:
    ~CEventsObserver() override { DetachFromAll(); }

    virtual void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) = 0;
};
