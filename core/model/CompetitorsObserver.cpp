/*
 * Keeps an observer's links in m_subjects: attaching and detaching go through that list, and the
 * destructor leaves every subject still in it.
 */
#include "core/model/CompetitorsObserver.h"

#include "core/model/CompetitorsSubject.h"

CCompetitorsObserver::~CCompetitorsObserver() {
    m_subjects.DetachAll(this);
}

void CCompetitorsObserver::OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) {}

void CCompetitorsObserver::OnSubjectDestroyed(CCompetitorsSubject*) {}

void CCompetitorsObserver::Attach(CCompetitorsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CCompetitorsObserver::Detach(CCompetitorsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CCompetitorsObserver::SubjectDestroyed(CCompetitorsSubject* subject) {
    // The list drops the dying subject before the hook runs.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
