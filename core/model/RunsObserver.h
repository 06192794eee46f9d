#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseRun;
class CRunsSubject;

// A class that shows runs derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CRunsObserver {
public:
    CRunsObserver() = default;
    CRunsObserver(const CRunsObserver&) = delete;
    CRunsObserver& operator=(const CRunsObserver&) = delete;
    virtual ~CRunsObserver();

    virtual void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CRunsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CRunsSubject* subject);
    void Detach(CRunsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CRunsSubject* subject);

private:
    CSubjectList<CRunsSubject> m_subjects;
};
