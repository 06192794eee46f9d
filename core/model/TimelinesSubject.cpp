/*
 * Passes a timeline change to the attached observers, together with the subject itself, and
 * releases them on destruction.
 */
#include "core/model/TimelinesSubject.h"

#include "core/model/TimelinesObserver.h"

CTimelinesSubject::~CTimelinesSubject() {
    ReleaseObservers();
}

void CTimelinesSubject::Notify(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber) {
    ForEachObserver([&, this](CTimelinesObserver* observer) {
        observer->OnTimelinesChanged(kind, timeline, requestNumber, this);
    });
}
