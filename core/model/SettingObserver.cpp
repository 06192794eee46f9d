/*
 * Links an observer to its settings subjects through m_subjects and gives empty defaults for the
 * notifications that a subclass may leave out.
 */
#include "core/model/SettingObserver.h"

#include "core/model/SettingSubject.h"

CSettingObserver::~CSettingObserver() {
    m_subjects.DetachAll(this);
}

void CSettingObserver::OnBackupFinished() {}

void CSettingObserver::OnSubjectDestroyed(CSettingSubject*) {}

void CSettingObserver::Attach(CSettingSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CSettingObserver::Detach(CSettingSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CSettingObserver::SubjectDestroyed(CSettingSubject* subject) {
    // Removed before the hook runs, so m_subjects no longer lists the dying subject.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
