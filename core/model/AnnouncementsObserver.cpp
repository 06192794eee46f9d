/*
 * Routes attaching, detaching and the final release of all subjects through m_subjects, which is
 * handed this observer each time.
 */
#include "core/model/AnnouncementsObserver.h"

#include "core/model/AnnouncementsSubject.h"

CAnnouncementsObserver::~CAnnouncementsObserver() {
    m_subjects.DetachAll(this);
}

void CAnnouncementsObserver::OnAnnouncementsChanged(int32_t, CAnnouncementsSubject*, int64_t) {}

void CAnnouncementsObserver::OnSubjectDestroyed(CAnnouncementsSubject*) {}

void CAnnouncementsObserver::Attach(CAnnouncementsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CAnnouncementsObserver::Detach(CAnnouncementsSubject* subject) {
    m_subjects.Detach(subject, this);
}

// The subject is forgotten before the handler runs, so the handler is called with the attachment
// already dropped.
void CAnnouncementsObserver::SubjectDestroyed(CAnnouncementsSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
