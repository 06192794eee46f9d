#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CDisplay;
class CDisplaysSubject;

// A class that shows displays derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CDisplaysObserver {
public:
    CDisplaysObserver() = default;
    CDisplaysObserver(const CDisplaysObserver&) = delete;
    CDisplaysObserver& operator=(const CDisplaysObserver&) = delete;
    virtual ~CDisplaysObserver();

    virtual void OnDisplaysChanged(int32_t kind, CDisplay* display) = 0;
    virtual void OnDisplayRecordUpdated(CDisplay* display);
    virtual void OnDisplaysRefresh();
    virtual void OnSubjectDestroyed(CDisplaysSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CDisplaysSubject* subject);
    void Detach(CDisplaysSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CDisplaysSubject* subject);

private:
    CSubjectList<CDisplaysSubject> m_subjects;
};
