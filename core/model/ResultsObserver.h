#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CResultsSubject;

// A class that shows results derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CResultsObserver {
public:
    CResultsObserver() = default;
    CResultsObserver(const CResultsObserver&) = delete;
    CResultsObserver& operator=(const CResultsObserver&) = delete;
    virtual ~CResultsObserver();

    virtual void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber);
    virtual void OnResultsChanged2(int32_t code, CResultsSubject* subject, int64_t requestNumber);
    virtual void OnResultsChanged3(int32_t code, CResultsSubject* subject, int64_t requestNumber);
    virtual void OnResultsChanged4(int32_t code, CResultsSubject* subject, int64_t requestNumber);
    virtual void OnSubjectDestroyed(CResultsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CResultsSubject* subject);
    void Detach(CResultsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CResultsSubject* subject);

private:
    CSubjectList<CResultsSubject> m_subjects;
};
