/*
 * Routes attaching, detaching and cleanup through m_subjects, so the observer leaves its subjects
 * before it dies.
 */
#include "core/model/TrackRecordsObserver.h"

#include "core/model/TrackRecordsSubject.h"

CTrackRecordsObserver::~CTrackRecordsObserver() {
    m_subjects.DetachAll(this);
}

void CTrackRecordsObserver::OnSubjectDestroyed(CTrackRecordsSubject*) {}

void CTrackRecordsObserver::Attach(CTrackRecordsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CTrackRecordsObserver::Detach(CTrackRecordsSubject* subject) {
    m_subjects.Detach(subject, this);
}

// Forgets the subject first, so the hook runs with the link already dropped.
void CTrackRecordsObserver::SubjectDestroyed(CTrackRecordsSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
