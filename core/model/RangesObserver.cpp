/*
 * Ties an observer to the range subjects it watches through m_subjects; the notifications do
 * nothing by default.
 */
#include "core/model/RangesObserver.h"

#include "core/model/RangesSubject.h"

CRangesObserver::~CRangesObserver() {
    m_subjects.DetachAll(this);
}

void CRangesObserver::OnRangesChanged(int32_t, CBaseRange*, int64_t) {}

void CRangesObserver::OnSubjectDestroyed(CRangesSubject*) {}

void CRangesObserver::Attach(CRangesSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CRangesObserver::Detach(CRangesSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CRangesObserver::SubjectDestroyed(CRangesSubject* subject) {
    // Forgotten before the hook runs, so the list no longer names the dying subject.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
