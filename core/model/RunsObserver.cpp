/*
 * Keeps an observer and its runs subjects in step through m_subjects, whichever side is destroyed
 * first.
 */
#include "core/model/RunsObserver.h"

#include "core/model/RunsSubject.h"

CRunsObserver::~CRunsObserver() {
    m_subjects.DetachAll(this);
}

void CRunsObserver::OnSubjectDestroyed(CRunsSubject*) {}

void CRunsObserver::Attach(CRunsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CRunsObserver::Detach(CRunsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CRunsObserver::SubjectDestroyed(CRunsSubject* subject) {
    // Forgotten before the hook, so that the hook runs with the link already dropped.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
