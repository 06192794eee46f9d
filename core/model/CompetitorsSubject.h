#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CCompetitorsObserver;

// The competitors of an event or a run. Observers derive from CCompetitorsObserver and attach to
// it. The record that derives from it may override Attach and Detach to react to its first and last
// observer. A copy of the subject starts without observers: they watch an object, not a value.
class CCompetitorsSubject : public CSubject<CCompetitorsSubject, CCompetitorsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CCompetitorsSubject() override;

    // Called by CCompetitorsObserver::Attach and CCompetitorsObserver::Detach: add the observer
    // when absent, remove it when present.

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, int64_t requestNumber);
};
