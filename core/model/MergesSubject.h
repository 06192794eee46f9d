#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseMerge;
class CMergesObserver;

// The merges of the data store. Observers derive from CMergesObserver and attach to it.
class CMergesSubject : public CSubject<CMergesSubject, CMergesObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CMergesSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseMerge* merge, int64_t requestNumber);
};
