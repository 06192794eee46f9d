#pragma once

#include "core/model/SubjectList.h"

// The observer half of a subject/observer pair: the subjects one observer is attached to.
// TObserver derives from it and declares its notifications; its destructor calls
// DetachFromAll, so that every subject lets go of it while it is still a TObserver.
//
// Used on one thread, the subjects'.
template <typename TSubject, typename TObserver>
class CObserver {
public:
    CObserver() = default;
    CObserver(const CObserver&) = delete;
    CObserver& operator=(const CObserver&) = delete;
    virtual ~CObserver() = default;

    virtual void OnSubjectDestroyed(TSubject* /*subject*/) {}

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(TSubject* subject) { m_subjects.Attach(subject, Self()); }
    void Detach(TSubject* subject) { m_subjects.Detach(subject, Self()); }
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(TSubject* subject) {
        m_subjects.Forget(subject);
        OnSubjectDestroyed(subject);
    }

protected:
    // Leaves every subject, the first first. Called by TObserver's destructor.
    void DetachFromAll() { m_subjects.DetachAll(Self()); }

private:
    TObserver* Self() { return static_cast<TObserver*>(this); }

    CSubjectList<TSubject> m_subjects;
};
