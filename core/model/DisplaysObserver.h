#pragma once

#include "core/model/DisplaysSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

class CDisplay;

// A class that shows displays derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CDisplaysObserver : public CObserver<CDisplaysSubject, CDisplaysObserver> {
public:
    ~CDisplaysObserver() override { DetachFromAll(); }

    virtual void OnDisplaysChanged(int32_t kind, CDisplay* display) = 0;
    virtual void OnDisplayRecordUpdated(CDisplay* /*display*/) {}
    virtual void OnDisplaysRefresh() {}
};
