#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CAnnouncementsObserver;

// The announcements of a run or a merge. Observers derive from CAnnouncementsObserver and attach to
// it. The record that derives from it may override Attach and Detach to react to its first and last
// observer. A copy of the subject starts without observers: they watch an object, not a value.
class CAnnouncementsSubject : public CSubject<CAnnouncementsSubject, CAnnouncementsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CAnnouncementsSubject() override;

    // Called by CAnnouncementsObserver::Attach and CAnnouncementsObserver::Detach: add the observer
    // when absent, remove it when present.

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, int64_t requestNumber);
};
