#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseChampionship;
class CChampionshipsSubject;

// A class that shows championships derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CChampionshipsObserver {
public:
    CChampionshipsObserver() = default;
    CChampionshipsObserver(const CChampionshipsObserver&) = delete;
    CChampionshipsObserver& operator=(const CChampionshipsObserver&) = delete;
    virtual ~CChampionshipsObserver();

    virtual void OnChampionshipsChanged(int32_t kind, CBaseChampionship* championship,
                                        int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CChampionshipsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CChampionshipsSubject* subject);
    void Detach(CChampionshipsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CChampionshipsSubject* subject);

private:
    CSubjectList<CChampionshipsSubject> m_subjects;
};
