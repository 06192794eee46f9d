#pragma once

#include "core/model/Observer.h"
#include "core/model/ResultsSubject.h"

#include <cstdint>

// A class that shows results derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CResultsObserver : public CObserver<CResultsSubject, CResultsObserver> {
public:
    ~CResultsObserver() override { DetachFromAll(); }

    virtual void OnResultsChanged(int32_t /*code*/, CResultsSubject* /*subject*/,
                                  int64_t /*requestNumber*/) {}
    virtual void OnResultsChanged2(int32_t /*code*/, CResultsSubject* /*subject*/,
                                   int64_t /*requestNumber*/) {}
    virtual void OnResultsChanged3(int32_t /*code*/, CResultsSubject* /*subject*/,
                                   int64_t /*requestNumber*/) {}
    virtual void OnResultsChanged4(int32_t /*code*/, CResultsSubject* /*subject*/,
                                   int64_t /*requestNumber*/) {}
};
