#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CCompetitorsSubject;

// A class that shows competitor sets derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CCompetitorsObserver {
public:
    CCompetitorsObserver() = default;
    CCompetitorsObserver(const CCompetitorsObserver&) = delete;
    CCompetitorsObserver& operator=(const CCompetitorsObserver&) = delete;
    virtual ~CCompetitorsObserver();

    virtual void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                                      int64_t requestNumber);
    virtual void OnSubjectDestroyed(CCompetitorsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CCompetitorsSubject* subject);
    void Detach(CCompetitorsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CCompetitorsSubject* subject);

private:
    CSubjectList<CCompetitorsSubject> m_subjects;
};
