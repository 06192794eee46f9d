#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CDisplay;
class CDisplaysObserver;

// The displays of the display client. Observers derive from CDisplaysObserver and attach to it.
class CDisplaysSubject : public CSubject<CDisplaysSubject, CDisplaysObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CDisplaysSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CDisplay* display);
    void NotifyRecordUpdated(CDisplay* display);
    void NotifyRefresh();
};
