/*
 * Passes attach and detach calls to the subject list, which updates both sides; a destroyed
 * subject is forgotten before the hook runs, so the observer never detaches from it later.
 */
#include "core/model/TimelinesObserver.h"

#include "core/model/TimelinesSubject.h"

CTimelinesObserver::~CTimelinesObserver() {
    m_subjects.DetachAll(this);
}

void CTimelinesObserver::OnSubjectDestroyed(CTimelinesSubject*) {}

void CTimelinesObserver::Attach(CTimelinesSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CTimelinesObserver::Detach(CTimelinesSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CTimelinesObserver::SubjectDestroyed(CTimelinesSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
