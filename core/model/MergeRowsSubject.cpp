/*
 * Passes a change of merge rows on to the observers, and releases them when the subject is
 * destroyed.
 */
#include "core/model/MergeRowsSubject.h"

#include "core/model/MergeRowsObserver.h"

CMergeRowsSubject::~CMergeRowsSubject() {
    ReleaseObservers();
}

// The subject passes itself along, so an observer attached to several can tell which one changed.
void CMergeRowsSubject::Notify(int32_t kind, int64_t requestNumber) {
    ForEachObserver([&, this](CMergeRowsObserver* observer) {
        observer->OnMergeRowsChanged(kind, this, requestNumber);
    });
}
