/*
 * Ties an observer to the translation subjects it attached to; m_subjects does the work for both
 * ends of the link.
 */
#include "core/model/TxTranslationsObserver.h"

#include "core/model/TxTranslationsSubject.h"

CTxTranslationsObserver::~CTxTranslationsObserver() {
    m_subjects.DetachAll(this);
}

void CTxTranslationsObserver::OnSubjectDestroyed(CTxTranslationsSubject*) {}

void CTxTranslationsObserver::Attach(CTxTranslationsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CTxTranslationsObserver::Detach(CTxTranslationsSubject* subject) {
    m_subjects.Detach(subject, this);
}

// Drops the link before the hook, which gets a subject already being destroyed.
void CTxTranslationsObserver::SubjectDestroyed(CTxTranslationsSubject* subject) {
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
