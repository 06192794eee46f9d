/*
 * Passes a change to the attached observers with the subject itself as argument, and releases them
 * on destruction.
 */
#include "core/model/CompetitorsSubject.h"

#include "core/model/CompetitorsObserver.h"

CCompetitorsSubject::~CCompetitorsSubject() {
    ReleaseObservers();
}

void CCompetitorsSubject::Notify(int32_t kind, int64_t requestNumber) {
    ForEachObserver([&, this](CCompetitorsObserver* observer) {
        observer->OnCompetitorsChanged(kind, this, requestNumber);
    });
}
