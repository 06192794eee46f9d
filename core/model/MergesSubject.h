#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseMerge;
class CMergesObserver;

// The merges of the data store. Observers derive from CMergesObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CMergesSubject {
public:
    CMergesSubject() = default;
    CMergesSubject(const CMergesSubject& other);
    CMergesSubject& operator=(const CMergesSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CMergesSubject();

    // Called by CMergesObserver::Attach and CMergesObserver::Detach: add the observer when absent,
    // remove it when present.
    void Attach(CMergesObserver* observer);
    void Detach(CMergesObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseMerge* merge, int64_t requestNumber);

private:
    CObserverList<CMergesObserver> m_observers;
};
