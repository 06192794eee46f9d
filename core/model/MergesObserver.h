#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseMerge;
class CMergesSubject;

// A class that shows merges derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CMergesObserver {
public:
    CMergesObserver() = default;
    CMergesObserver(const CMergesObserver&) = delete;
    CMergesObserver& operator=(const CMergesObserver&) = delete;
    virtual ~CMergesObserver();

    virtual void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CMergesSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CMergesSubject* subject);
    void Detach(CMergesSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CMergesSubject* subject);

private:
    CSubjectList<CMergesSubject> m_subjects;
};
