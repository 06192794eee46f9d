#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseSection;
class CSectionsSubject;

// A class that shows sections derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CSectionsObserver {
public:
    CSectionsObserver() = default;
    CSectionsObserver(const CSectionsObserver&) = delete;
    CSectionsObserver& operator=(const CSectionsObserver&) = delete;
    virtual ~CSectionsObserver();

    virtual void OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t requestNumber,
                                   CSectionsSubject* subject) = 0;
    virtual void OnSubjectDestroyed(CSectionsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CSectionsSubject* subject);
    void Detach(CSectionsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CSectionsSubject* subject);

private:
    CSubjectList<CSectionsSubject> m_subjects;
};
