#pragma once

#include "core/model/MergeRowsSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

// A class that shows merge rows derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CMergeRowsObserver : public CObserver<CMergeRowsSubject, CMergeRowsObserver> {
public:
    ~CMergeRowsObserver() override { DetachFromAll(); }

    virtual void OnMergeRowsChanged(int32_t /*kind*/, CMergeRowsSubject* /*subject*/,
                                    int64_t /*requestNumber*/) {}
};
