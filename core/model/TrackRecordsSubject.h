#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseTrackRecord;
class CTrackRecordsObserver;

// The track records of a track. Observers derive from CTrackRecordsObserver and attach to it.
class CTrackRecordsSubject : public CSubject<CTrackRecordsSubject, CTrackRecordsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CTrackRecordsSubject() override;

    // Called by CTrackRecordsObserver::Attach and CTrackRecordsObserver::Detach: add the observer
    // when absent, remove it when present.

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTrackRecord* trackRecord, int64_t requestNumber);
};
