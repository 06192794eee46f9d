#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseTrack;
class CTracksSubject;

// A class that shows tracks derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTracksObserver {
public:
    CTracksObserver() = default;
    CTracksObserver(const CTracksObserver&) = delete;
    CTracksObserver& operator=(const CTracksObserver&) = delete;
    virtual ~CTracksObserver();

    virtual void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CTracksSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CTracksSubject* subject);
    void Detach(CTracksSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CTracksSubject* subject);

private:
    CSubjectList<CTracksSubject> m_subjects;
};
