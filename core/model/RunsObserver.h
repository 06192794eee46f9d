#pragma once

#include "core/model/Observer.h"
#include "core/model/RunsSubject.h"

#include <cstdint>

class CBaseRun;

// A class that shows runs derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CRunsObserver : public CObserver<CRunsSubject, CRunsObserver> {
public:
    ~CRunsObserver() override { DetachFromAll(); }

    virtual void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) = 0;
};
