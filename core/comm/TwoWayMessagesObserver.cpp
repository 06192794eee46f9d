/*
 * Routes attaching, detaching and the end of either side through the observer's own list of
 * subjects.
 */
#include "core/comm/TwoWayMessagesObserver.h"

#include "core/comm/TwoWayMessagesSubject.h"

C2WayMessagesObserver::~C2WayMessagesObserver() {
    m_subjects.DetachAll(this);
}

void C2WayMessagesObserver::Attach(C2WayMessagesSubject* subject) {
    m_subjects.Attach(subject, this);
}

void C2WayMessagesObserver::Detach(C2WayMessagesSubject* subject) {
    m_subjects.Detach(subject, this);
}

void C2WayMessagesObserver::SubjectDestroyed(C2WayMessagesSubject* subject) {
    // Forgotten first, so the list no longer names the dying subject when the override runs.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
