/*
 * Fans a track change out to the attached observers and lets them go on destruction.
 */
#include "core/model/TracksSubject.h"

#include "core/model/TracksObserver.h"

CTracksSubject::~CTracksSubject() {
    ReleaseObservers();
}

void CTracksSubject::Notify(int32_t kind, CBaseTrack* track, int64_t requestNumber) {
    ForEachObserver(
        [&](CTracksObserver* observer) { observer->OnTracksChanged(kind, track, requestNumber); });
}
