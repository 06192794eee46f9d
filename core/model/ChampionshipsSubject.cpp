/*
 * Relays a change to the attached observers with its arguments unchanged, and releases the
 * observers when the subject is destroyed.
 */
#include "core/model/ChampionshipsSubject.h"

#include "core/model/ChampionshipsObserver.h"

CChampionshipsSubject::~CChampionshipsSubject() {
    ReleaseObservers();
}

void CChampionshipsSubject::Notify(int32_t kind, CBaseChampionship* championship,
                                   int64_t requestNumber) {
    ForEachObserver([&](CChampionshipsObserver* observer) {
        observer->OnChampionshipsChanged(kind, championship, requestNumber);
    });
}
