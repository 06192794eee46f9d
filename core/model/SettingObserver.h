#pragma once

#include "core/model/Observer.h"
#include "core/model/SettingSubject.h"

#include <cstdint>
#include <string>

// A class that shows server settings derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CSettingObserver : public CObserver<CSettingSubject, CSettingObserver> {
public:
    ~CSettingObserver() override { DetachFromAll(); }

    virtual void OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) = 0;
    virtual void OnBackupFinished() {}
};
