/*
 * Ties a merges observer to its subjects through m_subjects, from attaching to release on
 * destruction.
 */
#include "core/model/MergesObserver.h"

#include "core/model/MergesSubject.h"

CMergesObserver::~CMergesObserver() {
    m_subjects.DetachAll(this);
}

void CMergesObserver::OnSubjectDestroyed(CMergesSubject*) {}

void CMergesObserver::Attach(CMergesSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CMergesObserver::Detach(CMergesSubject* subject) {
    m_subjects.Detach(subject, this);
}

// Forgetting comes first, so the hook runs once the list no longer has to deal with the dying
// subject.
void CMergesObserver::SubjectDestroyed(CMergesSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
