/*
 * Passes each kind of display notification to the attached observers through ForEachObserver.
 */
#include "core/model/DisplaysSubject.h"

#include "core/model/DisplaysObserver.h"

CDisplaysSubject::~CDisplaysSubject() {
    // Done in this destructor, while the object is still a whole CDisplaysSubject and its base's
    // observer list still exists.
    ReleaseObservers();
}

void CDisplaysSubject::Notify(int32_t kind, CDisplay* display) {
    ForEachObserver(
        [&](CDisplaysObserver* observer) { observer->OnDisplaysChanged(kind, display); });
}

void CDisplaysSubject::NotifyRecordUpdated(CDisplay* display) {
    ForEachObserver(
        [&](CDisplaysObserver* observer) { observer->OnDisplayRecordUpdated(display); });
}

void CDisplaysSubject::NotifyRefresh() {
    ForEachObserver([](CDisplaysObserver* observer) { observer->OnDisplaysRefresh(); });
}
