#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CSettingObserver;

// The server settings of the data store. Observers derive from CSettingObserver and attach to it.
class CSettingSubject : public CSubject<CSettingSubject, CSettingObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CSettingSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void NotifySettingChanged(int32_t kind, std::string key, int64_t requestNumber);
    void NotifyBackupFinished();
};
