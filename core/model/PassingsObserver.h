#pragma once

#include "core/model/Observer.h"
#include "core/model/PassingsSubject.h"

#include <cstdint>

class CBasePassing;
template <typename T>
class CObjectVector;

// A class that shows passings derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CPassingsObserver : public CObserver<CPassingsSubject, CPassingsObserver> {
public:
    ~CPassingsObserver() override { DetachFromAll(); }

    // The list, null for a reload, lives only during the call: an observer that wants to keep
    // a passing copies it.
    virtual void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                                   int64_t requestNumber) = 0;
};
