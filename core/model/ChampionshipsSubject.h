#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseChampionship;
class CChampionshipsObserver;

// The championships of the data store. Observers derive from CChampionshipsObserver and attach to
// it. A copy of the subject starts without observers: they watch an object, not a value.
class CChampionshipsSubject {
public:
    CChampionshipsSubject() = default;
    CChampionshipsSubject(const CChampionshipsSubject& other);
    CChampionshipsSubject& operator=(const CChampionshipsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CChampionshipsSubject();

    // Called by CChampionshipsObserver::Attach and CChampionshipsObserver::Detach: add the observer
    // when absent, remove it when present.
    void Attach(CChampionshipsObserver* observer);
    void Detach(CChampionshipsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseChampionship* championship, int64_t requestNumber);

private:
    CObserverList<CChampionshipsObserver> m_observers;
};
