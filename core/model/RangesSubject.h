#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseRange;
class CRangesObserver;

// The ranges of a run. Observers derive from CRangesObserver and attach to it. The record that
// derives from it may override Attach and Detach to react to its first and last observer. A copy of
// the subject starts without observers: they watch an object, not a value.
class CRangesSubject : public CSubject<CRangesSubject, CRangesObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CRangesSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseRange* range, int64_t requestNumber);
};
