#include "core/model/EventsSubject.h"

#include "core/model/EventsObserver.h"

CEventsSubject::CEventsSubject(const CEventsSubject&) {}

CEventsSubject& CEventsSubject::operator=(const CEventsSubject&) {
    return *this;
}

CEventsSubject::~CEventsSubject() {
    m_observers.ReleaseAll(this);
}

void CEventsSubject::Attach(CEventsObserver* observer) {
    m_observers.Add(observer);
}

void CEventsSubject::Detach(CEventsObserver* observer) {
    m_observers.Remove(observer);
}

void CEventsSubject::Notify(int32_t kind, CBaseEvent* event, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CEventsObserver* observer) { observer->OnEventsChanged(kind, event, requestNumber); });
}
