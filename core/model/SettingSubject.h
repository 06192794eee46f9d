#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CSettingObserver;

// The server settings of the data store. Observers derive from CSettingObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CSettingSubject {
public:
    CSettingSubject() = default;
    CSettingSubject(const CSettingSubject& other);
    CSettingSubject& operator=(const CSettingSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CSettingSubject();

    // Called by CSettingObserver::Attach and CSettingObserver::Detach: add the observer when
    // absent, remove it when present.
    void Attach(CSettingObserver* observer);
    void Detach(CSettingObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void NotifySettingChanged(int32_t kind, std::string key, int64_t requestNumber);
    void NotifyBackupFinished();

private:
    CObserverList<CSettingObserver> m_observers;
};
