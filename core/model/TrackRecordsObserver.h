#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseTrackRecord;
class CTrackRecordsSubject;

// A class that shows track records derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTrackRecordsObserver {
public:
    CTrackRecordsObserver() = default;
    CTrackRecordsObserver(const CTrackRecordsObserver&) = delete;
    CTrackRecordsObserver& operator=(const CTrackRecordsObserver&) = delete;
    virtual ~CTrackRecordsObserver();

    virtual void OnTrackRecordsChanged(int32_t kind, CBaseTrackRecord* trackRecord,
                                       int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CTrackRecordsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CTrackRecordsSubject* subject);
    void Detach(CTrackRecordsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CTrackRecordsSubject* subject);

private:
    CSubjectList<CTrackRecordsSubject> m_subjects;
};
