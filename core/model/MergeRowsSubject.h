#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CMergeRowsObserver;

// The rows of a merge. Observers derive from CMergeRowsObserver and attach to it. The record that
// derives from it may override Attach and Detach to react to its first and last observer. A copy of
// the subject starts without observers: they watch an object, not a value.
class CMergeRowsSubject {
public:
    CMergeRowsSubject() = default;
    CMergeRowsSubject(const CMergeRowsSubject& other);
    CMergeRowsSubject& operator=(const CMergeRowsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CMergeRowsSubject();

    // Called by CMergeRowsObserver::Attach and CMergeRowsObserver::Detach: add the observer when
    // absent, remove it when present.
    virtual void Attach(CMergeRowsObserver* observer);
    virtual void Detach(CMergeRowsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, int64_t requestNumber);

private:
    CObserverList<CMergeRowsObserver> m_observers;
};
