#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseTrack;
class CTracksObserver;

// The tracks of the data store. Observers derive from CTracksObserver and attach to it.
class CTracksSubject : public CSubject<CTracksSubject, CTracksObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CTracksSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTrack* track, int64_t requestNumber);
};
