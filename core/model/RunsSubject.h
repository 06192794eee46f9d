#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseRun;
class CRunsObserver;

// The runs of the data store. Observers derive from CRunsObserver and attach to it.
class CRunsSubject : public CSubject<CRunsSubject, CRunsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CRunsSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseRun* run, int64_t requestNumber);
};
