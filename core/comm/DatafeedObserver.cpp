/*
 * Keeps an observer's list of subjects in step with its attachments, so that whichever side is
 * destroyed first is dropped by the other.
 */
#include "core/comm/DatafeedObserver.h"

#include "core/comm/DatafeedSubject.h"

CDatafeedObserver::~CDatafeedObserver() {
    m_subjects.DetachAll(this);
}

void CDatafeedObserver::Attach(CDatafeedSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CDatafeedObserver::Detach(CDatafeedSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CDatafeedObserver::SubjectDestroyed(CDatafeedSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
