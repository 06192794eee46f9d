#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CMergeRowsSubject;

// A class that shows merge rows derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CMergeRowsObserver {
public:
    CMergeRowsObserver() = default;
    CMergeRowsObserver(const CMergeRowsObserver&) = delete;
    CMergeRowsObserver& operator=(const CMergeRowsObserver&) = delete;
    virtual ~CMergeRowsObserver();

    virtual void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject,
                                    int64_t requestNumber);
    virtual void OnSubjectDestroyed(CMergeRowsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CMergeRowsSubject* subject);
    void Detach(CMergeRowsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CMergeRowsSubject* subject);

private:
    CSubjectList<CMergeRowsSubject> m_subjects;
};
