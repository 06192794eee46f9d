#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseRun;
class CRunsObserver;

// The runs of the data store. Observers derive from CRunsObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CRunsSubject {
public:
    CRunsSubject() = default;
    CRunsSubject(const CRunsSubject& other);
    CRunsSubject& operator=(const CRunsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CRunsSubject();

    // Called by CRunsObserver::Attach and CRunsObserver::Detach: add the observer when absent,
    // remove it when present.
    void Attach(CRunsObserver* observer);
    void Detach(CRunsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseRun* run, int64_t requestNumber);

private:
    CObserverList<CRunsObserver> m_observers;
};
