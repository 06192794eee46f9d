#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseTimeline;
class CTimelinesObserver;

// The timelines of a track. Observers derive from CTimelinesObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CTimelinesSubject {
public:
    CTimelinesSubject() = default;
    CTimelinesSubject(const CTimelinesSubject& other);
    CTimelinesSubject& operator=(const CTimelinesSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CTimelinesSubject();

    // Called by CTimelinesObserver::Attach and CTimelinesObserver::Detach: add the observer when
    // absent, remove it when present.
    void Attach(CTimelinesObserver* observer);
    void Detach(CTimelinesObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber);

private:
    CObserverList<CTimelinesObserver> m_observers;
};
