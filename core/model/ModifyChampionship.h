#pragma once

#include "core/model/BaseChampionship.h"

// A pending change of a championship.
class CModifyChampionship : public CBaseChampionship {
public:
    CModifyChampionship() = default;
    ~CModifyChampionship() override;
    CModifyChampionship(const CModifyChampionship&) = default;
    CModifyChampionship& operator=(const CModifyChampionship&) = default;

    // Takes over the id and the three texts.
    CModifyChampionship& operator=(const CBaseChampionship& championship);
};
