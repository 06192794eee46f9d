#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CResultsObserver;

// The results of a run, as the server's result engine raises them. Observers derive from
// CResultsObserver and attach to it. The record that derives from it may override Attach and Detach
// to react to its first and last observer. A copy of the subject starts without observers: they
// watch an object, not a value.
class CResultsSubject {
public:
    CResultsSubject() = default;
    CResultsSubject(const CResultsSubject& other);
    CResultsSubject& operator=(const CResultsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CResultsSubject();

    // Called by CResultsObserver::Attach and CResultsObserver::Detach: add the observer when
    // absent, remove it when present.
    virtual void Attach(CResultsObserver* observer);
    virtual void Detach(CResultsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t code, int64_t requestNumber);
    void Notify2(int32_t code, int64_t requestNumber);
    void Notify3(int32_t code, int64_t requestNumber);
    void Notify4(int32_t code, int64_t requestNumber);

private:
    CObserverList<CResultsObserver> m_observers;
};
