/*
 * Keeps the observer's links to its track subjects in m_subjects and drops them on destruction
 * from either side.
 */
#include "core/model/TracksObserver.h"

#include "core/model/TracksSubject.h"

CTracksObserver::~CTracksObserver() {
    m_subjects.DetachAll(this);
}

void CTracksObserver::OnSubjectDestroyed(CTracksSubject*) {}

void CTracksObserver::Attach(CTracksSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CTracksObserver::Detach(CTracksSubject* subject) {
    m_subjects.Detach(subject, this);
}

// The link goes before the hook runs.
void CTracksObserver::SubjectDestroyed(CTracksSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
