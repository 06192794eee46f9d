/*
 * Ties an observer to the sections subjects it attaches to: its destructor leaves them all, and a
 * subject that goes first is dropped from m_subjects.
 */
#include "core/model/SectionsObserver.h"

#include "core/model/SectionsSubject.h"

CSectionsObserver::~CSectionsObserver() {
    m_subjects.DetachAll(this);
}

void CSectionsObserver::OnSubjectDestroyed(CSectionsSubject*) {}

void CSectionsObserver::Attach(CSectionsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CSectionsObserver::Detach(CSectionsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CSectionsObserver::SubjectDestroyed(CSectionsSubject* subject) {
    // The link is dropped first, then the hook hears of it.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
