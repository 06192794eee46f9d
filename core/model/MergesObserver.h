#pragma once

#include "core/model/MergesSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

class CBaseMerge;

// A class that shows merges derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CMergesObserver : public CObserver<CMergesSubject, CMergesObserver> {
public:
    ~CMergesObserver() override { DetachFromAll(); }

    virtual void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) = 0;
};
