#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CTimerObserver;

// The timer ticks of the data store's owner. Observers derive from CTimerObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CTimerSubject {
public:
    CTimerSubject() = default;
    CTimerSubject(const CTimerSubject& other);
    CTimerSubject& operator=(const CTimerSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CTimerSubject();

    // Called by CTimerObserver::Attach and CTimerObserver::Detach: add the observer when absent,
    // remove it when present.
    void Attach(CTimerObserver* observer);
    void Detach(CTimerObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify();

private:
    CObserverList<CTimerObserver> m_observers;
};
