#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBasePassing;
class CPassingsSubject;
template <typename T>
class CObjectVector;

// A class that shows passings derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CPassingsObserver {
public:
    CPassingsObserver() = default;
    CPassingsObserver(const CPassingsObserver&) = delete;
    CPassingsObserver& operator=(const CPassingsObserver&) = delete;
    virtual ~CPassingsObserver();

    // The list, null for a reload, lives only during the call: an observer that wants to keep
    // a passing copies it.
    virtual void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                                   int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CPassingsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CPassingsSubject* subject);
    void Detach(CPassingsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CPassingsSubject* subject);

private:
    CSubjectList<CPassingsSubject> m_subjects;
};
