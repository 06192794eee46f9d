/*
 * Passes a change of one merge on to the observers, and releases them when the subject is
 * destroyed.
 */
#include "core/model/MergesSubject.h"

#include "core/model/MergesObserver.h"

CMergesSubject::~CMergesSubject() {
    ReleaseObservers();
}

// Observers receive the merge concerned but not the subject that reported it.
void CMergesSubject::Notify(int32_t kind, CBaseMerge* merge, int64_t requestNumber) {
    ForEachObserver(
        [&](CMergesObserver* observer) { observer->OnMergesChanged(kind, merge, requestNumber); });
}
