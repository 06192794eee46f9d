#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CResultsObserver;

// The results of a run, as the server's result engine raises them. Observers derive from
// CResultsObserver and attach to it. The record that derives from it may override Attach and Detach
// to react to its first and last observer. A copy of the subject starts without observers: they
// watch an object, not a value.
class CResultsSubject : public CSubject<CResultsSubject, CResultsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CResultsSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t code, int64_t requestNumber);
    void Notify2(int32_t code, int64_t requestNumber);
    void Notify3(int32_t code, int64_t requestNumber);
    void Notify4(int32_t code, int64_t requestNumber);
};
