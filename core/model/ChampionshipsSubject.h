#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseChampionship;
class CChampionshipsObserver;

// The championships of the data store. Observers derive from CChampionshipsObserver and attach to
// it. A copy of the subject starts without observers: they watch an object, not a value.
class CChampionshipsSubject : public CSubject<CChampionshipsSubject, CChampionshipsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CChampionshipsSubject() override;

    // Called by CChampionshipsObserver::Attach and CChampionshipsObserver::Detach: add the observer
    // when absent, remove it when present.

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseChampionship* championship, int64_t requestNumber);
};
