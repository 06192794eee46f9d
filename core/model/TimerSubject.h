#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CTimerObserver;

// The timer ticks of the data store's owner. Observers derive from CTimerObserver and attach to it.
class CTimerSubject : public CSubject<CTimerSubject, CTimerObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CTimerSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify();
};
