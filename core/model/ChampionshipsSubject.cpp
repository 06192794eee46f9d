#include "core/model/ChampionshipsSubject.h"

#include "core/model/ChampionshipsObserver.h"

CChampionshipsSubject::CChampionshipsSubject(const CChampionshipsSubject&) {}

CChampionshipsSubject& CChampionshipsSubject::operator=(const CChampionshipsSubject&) {
    return *this;
}

CChampionshipsSubject::~CChampionshipsSubject() {
    m_observers.ReleaseAll(this);
}

void CChampionshipsSubject::Attach(CChampionshipsObserver* observer) {
    m_observers.Add(observer);
}

void CChampionshipsSubject::Detach(CChampionshipsObserver* observer) {
    m_observers.Remove(observer);
}

void CChampionshipsSubject::Notify(int32_t kind, CBaseChampionship* championship,
                                   int64_t requestNumber) {
    m_observers.ForEach([&](CChampionshipsObserver* observer) {
        observer->OnChampionshipsChanged(kind, championship, requestNumber);
    });
}
