#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CAnnouncementsObserver;

// The announcements of a run or a merge. Observers derive from CAnnouncementsObserver and attach to
// it. The record that derives from it may override Attach and Detach to react to its first and last
// observer. A copy of the subject starts without observers: they watch an object, not a value.
class CAnnouncementsSubject {
public:
    CAnnouncementsSubject() = default;
    CAnnouncementsSubject(const CAnnouncementsSubject& other);
    CAnnouncementsSubject& operator=(const CAnnouncementsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CAnnouncementsSubject();

    // Called by CAnnouncementsObserver::Attach and CAnnouncementsObserver::Detach: add the observer
    // when absent, remove it when present.
    virtual void Attach(CAnnouncementsObserver* observer);
    virtual void Detach(CAnnouncementsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, int64_t requestNumber);

private:
    CObserverList<CAnnouncementsObserver> m_observers;
};
