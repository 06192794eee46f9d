#pragma once

#include "core/model/Observer.h"
#include "core/model/TrackRecordsSubject.h"

#include <cstdint>

class CBaseTrackRecord;

// A class that shows track records derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTrackRecordsObserver : public CObserver<CTrackRecordsSubject, CTrackRecordsObserver> {
public:
    ~CTrackRecordsObserver() override { DetachFromAll(); }

    virtual void OnTrackRecordsChanged(int32_t kind, CBaseTrackRecord* trackRecord,
                                       int64_t requestNumber) = 0;
};
