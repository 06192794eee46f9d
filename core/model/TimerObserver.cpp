/*
 * Keeps timer observers and their subjects in step through the subject list: a dying observer
 * leaves its subjects, and a dying subject is forgotten first, then reported.
 */
#include "core/model/TimerObserver.h"

#include "core/model/TimerSubject.h"

CTimerObserver::~CTimerObserver() {
    m_subjects.DetachAll(this);
}

void CTimerObserver::OnSubjectDestroyed(CTimerSubject*) {}

void CTimerObserver::Attach(CTimerSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CTimerObserver::Detach(CTimerSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CTimerObserver::SubjectDestroyed(CTimerSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
