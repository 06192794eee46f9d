#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>
#include <vector>

class C2WayMessage;
class C2WayMessagesSubject;
class CBase2WayPassing;

// A class that follows two-way messages derives from it and attaches to the client. Kinds: 1
// added, 2 modified, 3 removed. The vectors belong to the caller and live only during the call.
// It leaves every subject when it is destroyed.
class C2WayMessagesObserver {
public:
    C2WayMessagesObserver() = default;
    C2WayMessagesObserver(const C2WayMessagesObserver&) = delete;
    C2WayMessagesObserver& operator=(const C2WayMessagesObserver&) = delete;
    virtual ~C2WayMessagesObserver();

    virtual void On2WayPassings(int32_t /*kind*/,
                                const std::vector<CBase2WayPassing>& /*passings*/) {}
    virtual void On2WayMessagesChanged(int32_t kind, const std::vector<C2WayMessage*>& messages) = 0;
    virtual void OnSubjectDestroyed(C2WayMessagesSubject* /*subject*/) {}

    void Attach(C2WayMessagesSubject* subject);
    void Detach(C2WayMessagesSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(C2WayMessagesSubject* subject);

private:
    CSubjectList<C2WayMessagesSubject> m_subjects;
};
