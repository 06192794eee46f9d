/*
 * Passes a track record change on to the attached observers, and releases them in its destructor
 * while the object is still a CTrackRecordsSubject.
 */
#include "core/model/TrackRecordsSubject.h"

#include "core/model/TrackRecordsObserver.h"

CTrackRecordsSubject::~CTrackRecordsSubject() {
    ReleaseObservers();
}

void CTrackRecordsSubject::Notify(int32_t kind, CBaseTrackRecord* trackRecord,
                                  int64_t requestNumber) {
    ForEachObserver([&](CTrackRecordsObserver* observer) {
        observer->OnTrackRecordsChanged(kind, trackRecord, requestNumber);
    });
}
