/*
 * Keeps the list of subjects an observer is attached to, and leaves them on destruction.
 */
#include "core/model/EventsObserver.h"

#include "core/model/EventsSubject.h"

CEventsObserver::~CEventsObserver() {
    m_subjects.DetachAll(this);
}

void CEventsObserver::OnSubjectDestroyed(CEventsSubject*) {}

void CEventsObserver::Attach(CEventsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CEventsObserver::Detach(CEventsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CEventsObserver::SubjectDestroyed(CEventsSubject* subject) {
    // The dying subject leaves the list before the hook is called.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
