#pragma once

#include "core/model/Observer.h"
#include "core/model/SectionsSubject.h"

#include <cstdint>

class CBaseSection;

// A class that shows sections derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CSectionsObserver : public CObserver<CSectionsSubject, CSectionsObserver> {
public:
    ~CSectionsObserver() override { DetachFromAll(); }

    virtual void OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t requestNumber,
                                   CSectionsSubject* subject) = 0;
};
