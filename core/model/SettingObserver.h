#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>
#include <string>

class CSettingSubject;

// A class that shows server settings derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CSettingObserver {
public:
    CSettingObserver() = default;
    CSettingObserver(const CSettingObserver&) = delete;
    CSettingObserver& operator=(const CSettingObserver&) = delete;
    virtual ~CSettingObserver();

    virtual void OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) = 0;
    virtual void OnBackupFinished();
    virtual void OnSubjectDestroyed(CSettingSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CSettingSubject* subject);
    void Detach(CSettingSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CSettingSubject* subject);

private:
    CSubjectList<CSettingSubject> m_subjects;
};
