/*
 * Fills a pending championship from any base championship through the base class's assignment.
 */
#include "core/model/ModifyChampionship.h"

CModifyChampionship::~CModifyChampionship() = default;

CModifyChampionship& CModifyChampionship::operator=(const CBaseChampionship& championship) {
    CBaseChampionship::operator=(championship);
    return *this;
}
