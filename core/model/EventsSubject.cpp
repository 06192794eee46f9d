/*
 * Hands event changes, with their request number, to the attached observers, and releases them on
 * destruction.
 */
#include "core/model/EventsSubject.h"

#include "core/model/EventsObserver.h"

CEventsSubject::~CEventsSubject() {
    ReleaseObservers();
}

void CEventsSubject::Notify(int32_t kind, CBaseEvent* event, int64_t requestNumber) {
    ForEachObserver(
        [&](CEventsObserver* observer) { observer->OnEventsChanged(kind, event, requestNumber); });
}
