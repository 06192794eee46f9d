#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseTrackRecord;
class CTrackRecordsObserver;

// The track records of a track. Observers derive from CTrackRecordsObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CTrackRecordsSubject {
public:
    CTrackRecordsSubject() = default;
    CTrackRecordsSubject(const CTrackRecordsSubject& other);
    CTrackRecordsSubject& operator=(const CTrackRecordsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CTrackRecordsSubject();

    // Called by CTrackRecordsObserver::Attach and CTrackRecordsObserver::Detach: add the observer
    // when absent, remove it when present.
    void Attach(CTrackRecordsObserver* observer);
    void Detach(CTrackRecordsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTrackRecord* trackRecord, int64_t requestNumber);

private:
    CObserverList<CTrackRecordsObserver> m_observers;
};
