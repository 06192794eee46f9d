#include "core/model/RunsSubject.h"

#include "core/model/RunsObserver.h"

CRunsSubject::CRunsSubject(const CRunsSubject&) {}

CRunsSubject& CRunsSubject::operator=(const CRunsSubject&) {
    return *this;
}

CRunsSubject::~CRunsSubject() {
    m_observers.ReleaseAll(this);
}

void CRunsSubject::Attach(CRunsObserver* observer) {
    m_observers.Add(observer);
}

void CRunsSubject::Detach(CRunsObserver* observer) {
    m_observers.Remove(observer);
}

void CRunsSubject::Notify(int32_t kind, CBaseRun* run, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CRunsObserver* observer) { observer->OnRunsChanged(kind, run, requestNumber); });
}
