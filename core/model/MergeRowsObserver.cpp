/*
 * Ties the lifetime of a merge-row observer to its subjects: attaching, detaching and the final
 * release all go through m_subjects, which is handed the observer itself each time.
 */
#include "core/model/MergeRowsObserver.h"

#include "core/model/MergeRowsSubject.h"

CMergeRowsObserver::~CMergeRowsObserver() {
    m_subjects.DetachAll(this);
}

void CMergeRowsObserver::OnMergeRowsChanged(int32_t, CMergeRowsSubject*, int64_t) {}

void CMergeRowsObserver::OnSubjectDestroyed(CMergeRowsSubject*) {}

void CMergeRowsObserver::Attach(CMergeRowsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CMergeRowsObserver::Detach(CMergeRowsSubject* subject) {
    m_subjects.Detach(subject, this);
}

// The subject is forgotten before the hook runs, so an override of OnSubjectDestroyed runs with
// the list already updated.
void CMergeRowsObserver::SubjectDestroyed(CMergeRowsSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
