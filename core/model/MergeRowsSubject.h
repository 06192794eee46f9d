#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CMergeRowsObserver;

// The rows of a merge. Observers derive from CMergeRowsObserver and attach to it. The record that
// derives from it may override Attach and Detach to react to its first and last observer. A copy of
// the subject starts without observers: they watch an object, not a value.
class CMergeRowsSubject : public CSubject<CMergeRowsSubject, CMergeRowsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CMergeRowsSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, int64_t requestNumber);
};
