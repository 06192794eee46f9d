#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseEvent;
class CEventsSubject;

// A class that shows events derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CEventsObserver {
public:
    CEventsObserver() = default;
    CEventsObserver(const CEventsObserver&) = delete;
    CEventsObserver& operator=(const CEventsObserver&) = delete;
    virtual ~CEventsObserver();

    virtual void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CEventsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CEventsSubject* subject);
    void Detach(CEventsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CEventsSubject* subject);

private:
    CSubjectList<CEventsSubject> m_subjects;
};
