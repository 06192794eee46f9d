#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CTimerSubject;

// A class that shows timer ticks derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTimerObserver {
public:
    CTimerObserver() = default;
    CTimerObserver(const CTimerObserver&) = delete;
    CTimerObserver& operator=(const CTimerObserver&) = delete;
    virtual ~CTimerObserver();

    virtual void OnTimer(CTimerSubject* subject) = 0;
    virtual void OnSubjectDestroyed(CTimerSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CTimerSubject* subject);
    void Detach(CTimerSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CTimerSubject* subject);

private:
    CSubjectList<CTimerSubject> m_subjects;
};
