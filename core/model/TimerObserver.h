#pragma once

#include "core/model/Observer.h"
#include "core/model/TimerSubject.h"

#include <cstdint>

// A class that shows timer ticks derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTimerObserver : public CObserver<CTimerSubject, CTimerObserver> {
public:
    ~CTimerObserver() override { DetachFromAll(); }

    virtual void OnTimer(CTimerSubject* subject) = 0;
};
