#include "core/model/TracksSubject.h"

#include "core/model/TracksObserver.h"

CTracksSubject::CTracksSubject(const CTracksSubject&) {}

CTracksSubject& CTracksSubject::operator=(const CTracksSubject&) {
    return *this;
}

CTracksSubject::~CTracksSubject() {
    m_observers.ReleaseAll(this);
}

void CTracksSubject::Attach(CTracksObserver* observer) {
    m_observers.Add(observer);
}

void CTracksSubject::Detach(CTracksObserver* observer) {
    m_observers.Remove(observer);
}

void CTracksSubject::Notify(int32_t kind, CBaseTrack* track, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CTracksObserver* observer) { observer->OnTracksChanged(kind, track, requestNumber); });
}
