/*
 * Passes run changes to the attached observers and releases them in its own destructor, because
 * the base destructor asserts that none are left.
 */
#include "core/model/RunsSubject.h"

#include "core/model/RunsObserver.h"

CRunsSubject::~CRunsSubject() {
    ReleaseObservers();
}

void CRunsSubject::Notify(int32_t kind, CBaseRun* run, int64_t requestNumber) {
    ForEachObserver(
        [&](CRunsObserver* observer) { observer->OnRunsChanged(kind, run, requestNumber); });
}
