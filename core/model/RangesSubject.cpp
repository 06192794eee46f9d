/*
 * Passes each range change on to the attached observers and releases them when it is destroyed.
 */
#include "core/model/RangesSubject.h"

#include "core/model/RangesObserver.h"

CRangesSubject::~CRangesSubject() {
    ReleaseObservers();
}

void CRangesSubject::Notify(int32_t kind, CBaseRange* range, int64_t requestNumber) {
    ForEachObserver(
        [&](CRangesObserver* observer) { observer->OnRangesChanged(kind, range, requestNumber); });
}
