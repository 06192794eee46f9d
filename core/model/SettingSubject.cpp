/*
 * Passes setting changes and the end of a backup to the attached observers, and releases them
 * before the base destructor's check.
 */
#include "core/model/SettingSubject.h"

#include "core/model/SettingObserver.h"

#include <utility>

CSettingSubject::~CSettingSubject() {
    ReleaseObservers();
}

// The key is this call's own copy, so an observer that changes the caller's string does not alter
// what the next one gets.
void CSettingSubject::NotifySettingChanged(int32_t kind, std::string key, int64_t requestNumber) {
    ForEachObserver(
        [&](CSettingObserver* observer) { observer->OnSettingChanged(kind, key, requestNumber); });
}

void CSettingSubject::NotifyBackupFinished() {
    ForEachObserver([](CSettingObserver* observer) { observer->OnBackupFinished(); });
}
