#pragma once

#include "core/model/Observer.h"
#include "core/model/TracksSubject.h"

#include <cstdint>

class CBaseTrack;

// A class that shows tracks derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTracksObserver : public CObserver<CTracksSubject, CTracksObserver> {
public:
    ~CTracksObserver() override { DetachFromAll(); }

    virtual void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) = 0;
};
