#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseTrack;
class CTracksObserver;

// The tracks of the data store. Observers derive from CTracksObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CTracksSubject {
public:
    CTracksSubject() = default;
    CTracksSubject(const CTracksSubject& other);
    CTracksSubject& operator=(const CTracksSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CTracksSubject();

    // Called by CTracksObserver::Attach and CTracksObserver::Detach: add the observer when absent,
    // remove it when present.
    void Attach(CTracksObserver* observer);
    void Detach(CTracksObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTrack* track, int64_t requestNumber);

private:
    CObserverList<CTracksObserver> m_observers;
};
