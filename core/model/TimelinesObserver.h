#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseTimeline;
class CTimelinesSubject;

// A class that shows timelines derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTimelinesObserver {
public:
    CTimelinesObserver() = default;
    CTimelinesObserver(const CTimelinesObserver&) = delete;
    CTimelinesObserver& operator=(const CTimelinesObserver&) = delete;
    virtual ~CTimelinesObserver();

    virtual void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                                    CTimelinesSubject* subject) = 0;
    virtual void OnSubjectDestroyed(CTimelinesSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CTimelinesSubject* subject);
    void Detach(CTimelinesSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CTimelinesSubject* subject);

private:
    CSubjectList<CTimelinesSubject> m_subjects;
};
