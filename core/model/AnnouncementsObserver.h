#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CAnnouncementsSubject;

// A class that shows announcement sets derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CAnnouncementsObserver {
public:
    CAnnouncementsObserver() = default;
    CAnnouncementsObserver(const CAnnouncementsObserver&) = delete;
    CAnnouncementsObserver& operator=(const CAnnouncementsObserver&) = delete;
    virtual ~CAnnouncementsObserver();

    virtual void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                        int64_t requestNumber);
    virtual void OnSubjectDestroyed(CAnnouncementsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CAnnouncementsSubject* subject);
    void Detach(CAnnouncementsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CAnnouncementsSubject* subject);

private:
    CSubjectList<CAnnouncementsSubject> m_subjects;
};
