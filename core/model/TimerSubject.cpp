/*
 * Passes a timer tick to the attached observers and releases them on destruction.
 */
#include "core/model/TimerSubject.h"

#include "core/model/TimerObserver.h"

CTimerSubject::~CTimerSubject() {
    ReleaseObservers();
}

void CTimerSubject::Notify() {
    ForEachObserver([this](CTimerObserver* observer) { observer->OnTimer(this); });
}
