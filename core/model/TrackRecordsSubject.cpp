#include "core/model/TrackRecordsSubject.h"

#include "core/model/TrackRecordsObserver.h"

CTrackRecordsSubject::CTrackRecordsSubject(const CTrackRecordsSubject&) {}

CTrackRecordsSubject& CTrackRecordsSubject::operator=(const CTrackRecordsSubject&) {
    return *this;
}

CTrackRecordsSubject::~CTrackRecordsSubject() {
    m_observers.ReleaseAll(this);
}

void CTrackRecordsSubject::Attach(CTrackRecordsObserver* observer) {
    m_observers.Add(observer);
}

void CTrackRecordsSubject::Detach(CTrackRecordsObserver* observer) {
    m_observers.Remove(observer);
}

void CTrackRecordsSubject::Notify(int32_t kind, CBaseTrackRecord* trackRecord,
                                  int64_t requestNumber) {
    m_observers.ForEach([&](CTrackRecordsObserver* observer) {
        observer->OnTrackRecordsChanged(kind, trackRecord, requestNumber);
    });
}
