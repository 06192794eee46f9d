#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseRange;
class CRangesObserver;

// The ranges of a run. Observers derive from CRangesObserver and attach to it. The record that
// derives from it may override Attach and Detach to react to its first and last observer. A copy of
// the subject starts without observers: they watch an object, not a value.
class CRangesSubject {
public:
    CRangesSubject() = default;
    CRangesSubject(const CRangesSubject& other);
    CRangesSubject& operator=(const CRangesSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CRangesSubject();

    // Called by CRangesObserver::Attach and CRangesObserver::Detach: add the observer when absent,
    // remove it when present.
    virtual void Attach(CRangesObserver* observer);
    virtual void Detach(CRangesObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseRange* range, int64_t requestNumber);

private:
    CObserverList<CRangesObserver> m_observers;
};
