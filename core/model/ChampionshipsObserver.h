#pragma once

#include "core/model/ChampionshipsSubject.h"
#include "core/model/Observer.h"

#include <cstdint>

class CBaseChampionship;

// A class that shows championships derives from it, implements the notifications it needs and
// attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CChampionshipsObserver : public CObserver<CChampionshipsSubject, CChampionshipsObserver> {
public:
    ~CChampionshipsObserver() override { DetachFromAll(); }

    virtual void OnChampionshipsChanged(int32_t kind, CBaseChampionship* championship,
                                        int64_t requestNumber) = 0;
};
