#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseRange;
class CRangesSubject;

// A class that shows ranges of runs derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CRangesObserver {
public:
    CRangesObserver() = default;
    CRangesObserver(const CRangesObserver&) = delete;
    CRangesObserver& operator=(const CRangesObserver&) = delete;
    virtual ~CRangesObserver();

    virtual void OnRangesChanged(int32_t kind, CBaseRange* range, int64_t requestNumber);
    virtual void OnSubjectDestroyed(CRangesSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CRangesSubject* subject);
    void Detach(CRangesSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CRangesSubject* subject);

private:
    CSubjectList<CRangesSubject> m_subjects;
};
