#pragma once

#include "core/model/AnnouncementsSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

// A class that shows announcement sets derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CAnnouncementsObserver : public CObserver<CAnnouncementsSubject, CAnnouncementsObserver> {
public:
    ~CAnnouncementsObserver() override { DetachFromAll(); }

    virtual void OnAnnouncementsChanged(int32_t /*kind*/, CAnnouncementsSubject* /*subject*/,
                                        int64_t /*requestNumber*/) {}
};
