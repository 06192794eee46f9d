#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseSection;
class CSectionsObserver;

// The sections of a track. Observers derive from CSectionsObserver and attach to it.
class CSectionsSubject : public CSubject<CSectionsSubject, CSectionsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CSectionsSubject() override;

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseSection* section, int64_t requestNumber);
};
