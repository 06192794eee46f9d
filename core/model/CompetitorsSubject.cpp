#include "core/model/CompetitorsSubject.h"

#include "core/model/CompetitorsObserver.h"

CCompetitorsSubject::CCompetitorsSubject(const CCompetitorsSubject&) {}

CCompetitorsSubject& CCompetitorsSubject::operator=(const CCompetitorsSubject&) {
    return *this;
}

CCompetitorsSubject::~CCompetitorsSubject() {
    m_observers.ReleaseAll(this);
}

void CCompetitorsSubject::Attach(CCompetitorsObserver* observer) {
    m_observers.Add(observer);
}

void CCompetitorsSubject::Detach(CCompetitorsObserver* observer) {
    m_observers.Remove(observer);
}

void CCompetitorsSubject::Notify(int32_t kind, int64_t requestNumber) {
    m_observers.ForEach([&, this](CCompetitorsObserver* observer) {
        observer->OnCompetitorsChanged(kind, this, requestNumber);
    });
}
