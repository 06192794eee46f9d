/*
 * Ties an observer to its subjects through m_subjects: attaching and detaching go through that
 * list, and the destructor leaves the subjects still in it.
 */
#include "core/model/DisplaysObserver.h"

#include "core/model/DisplaysSubject.h"

CDisplaysObserver::~CDisplaysObserver() {
    m_subjects.DetachAll(this);
}

void CDisplaysObserver::OnDisplayRecordUpdated(CDisplay*) {}

void CDisplaysObserver::OnDisplaysRefresh() {}

void CDisplaysObserver::OnSubjectDestroyed(CDisplaysSubject*) {}

void CDisplaysObserver::Attach(CDisplaysSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CDisplaysObserver::Detach(CDisplaysSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CDisplaysObserver::SubjectDestroyed(CDisplaysSubject* subject) {
    // Forgotten first, so the list no longer holds the dying subject when the hook runs.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
