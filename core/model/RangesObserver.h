#pragma once

#include "core/model/Observer.h"
#include "core/model/RangesSubject.h"

#include <cstdint>

class CBaseRange;

// A class that shows ranges of runs derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CRangesObserver : public CObserver<CRangesSubject, CRangesObserver> {
public:
    ~CRangesObserver() override { DetachFromAll(); }

    virtual void OnRangesChanged(int32_t /*kind*/, CBaseRange* /*range*/,
                                 int64_t /*requestNumber*/) {}
};
