#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseEvent;
class CEventsObserver;

// The events of the data store. Observers derive from CEventsObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CEventsSubject {
public:
    CEventsSubject() = default;
    CEventsSubject(const CEventsSubject& other);
    CEventsSubject& operator=(const CEventsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CEventsSubject();

    // Called by CEventsObserver::Attach and CEventsObserver::Detach: add the observer when absent,
    // remove it when present.
    void Attach(CEventsObserver* observer);
    void Detach(CEventsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseEvent* event, int64_t requestNumber);

private:
    CObserverList<CEventsObserver> m_observers;
};
