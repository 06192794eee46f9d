#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBaseSection;
class CSectionsObserver;

// The sections of a track. Observers derive from CSectionsObserver and attach to it.
// A copy of the subject starts without observers: they watch an object, not a value.
class CSectionsSubject {
public:
    CSectionsSubject() = default;
    CSectionsSubject(const CSectionsSubject& other);
    CSectionsSubject& operator=(const CSectionsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CSectionsSubject();

    // Called by CSectionsObserver::Attach and CSectionsObserver::Detach: add the observer when
    // absent, remove it when present.
    void Attach(CSectionsObserver* observer);
    void Detach(CSectionsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseSection* section, int64_t requestNumber);

private:
    CObserverList<CSectionsObserver> m_observers;
};
