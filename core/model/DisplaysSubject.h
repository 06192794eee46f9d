#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CDisplay;
class CDisplaysObserver;

// The displays of the display client. Observers derive from CDisplaysObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CDisplaysSubject {
public:
    CDisplaysSubject() = default;
    CDisplaysSubject(const CDisplaysSubject& other);
    CDisplaysSubject& operator=(const CDisplaysSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CDisplaysSubject();

    // Called by CDisplaysObserver::Attach and CDisplaysObserver::Detach: add the observer when
    // absent, remove it when present.
    void Attach(CDisplaysObserver* observer);
    void Detach(CDisplaysObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CDisplay* display);
    void NotifyRecordUpdated(CDisplay* display);
    void NotifyRefresh();

private:
    CObserverList<CDisplaysObserver> m_observers;
};
