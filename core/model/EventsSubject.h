#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseEvent;
class CEventsObserver;

// The events of the data store. Observers derive from CEventsObserver and attach to it.
class CEventsSubject : public CSubject<CEventsSubject, CEventsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CEventsSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseEvent* event, int64_t requestNumber);
};
