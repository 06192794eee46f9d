#pragma once

#include "core/model/CompetitorsSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

// A class that shows competitor sets derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CCompetitorsObserver : public CObserver<CCompetitorsSubject, CCompetitorsObserver> {
public:
    ~CCompetitorsObserver() override { DetachFromAll(); }

    virtual void OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* /*subject*/,
                                      int64_t /*requestNumber*/) {}
};
