/*
 * Ties an observer to the results subjects it watches. Attach, Detach and the destructor all work
 * through m_subjects, and the four change notifications are empty until a derived class overrides
 * them.
 */
#include "core/model/ResultsObserver.h"

#include "core/model/ResultsSubject.h"

CResultsObserver::~CResultsObserver() {
    m_subjects.DetachAll(this);
}

void CResultsObserver::OnResultsChanged(int32_t, CResultsSubject*, int64_t) {}

void CResultsObserver::OnResultsChanged2(int32_t, CResultsSubject*, int64_t) {}

void CResultsObserver::OnResultsChanged3(int32_t, CResultsSubject*, int64_t) {}

void CResultsObserver::OnResultsChanged4(int32_t, CResultsSubject*, int64_t) {}

void CResultsObserver::OnSubjectDestroyed(CResultsSubject*) {}

void CResultsObserver::Attach(CResultsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CResultsObserver::Detach(CResultsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CResultsObserver::SubjectDestroyed(CResultsSubject* subject) {
    // Forgotten before the hook runs, so the list no longer names the dying subject.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
