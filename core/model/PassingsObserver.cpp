/*
 * Passes attach, detach and destruction on to the subject list, giving this observer along.
 */
#include "core/model/PassingsObserver.h"

#include "core/model/PassingsSubject.h"

CPassingsObserver::~CPassingsObserver() {
    m_subjects.DetachAll(this);
}

void CPassingsObserver::OnSubjectDestroyed(CPassingsSubject*) {}

void CPassingsObserver::Attach(CPassingsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CPassingsObserver::Detach(CPassingsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CPassingsObserver::SubjectDestroyed(CPassingsSubject* subject) {
    // Forgotten first, so the callback runs with the dying subject already off the list.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
