#include "core/model/SettingSubject.h"

#include "core/model/SettingObserver.h"

#include <utility>

CSettingSubject::CSettingSubject(const CSettingSubject&) {}

CSettingSubject& CSettingSubject::operator=(const CSettingSubject&) {
    return *this;
}

CSettingSubject::~CSettingSubject() {
    m_observers.ReleaseAll(this);
}

void CSettingSubject::Attach(CSettingObserver* observer) {
    m_observers.Add(observer);
}

void CSettingSubject::Detach(CSettingObserver* observer) {
    m_observers.Remove(observer);
}

void CSettingSubject::NotifySettingChanged(int32_t kind, std::string key, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CSettingObserver* observer) { observer->OnSettingChanged(kind, key, requestNumber); });
}

void CSettingSubject::NotifyBackupFinished() {
    m_observers.ForEach([](CSettingObserver* observer) { observer->OnBackupFinished(); });
}
