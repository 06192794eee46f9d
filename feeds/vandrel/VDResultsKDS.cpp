/*
 * Gives the competitor id, cast to unsigned, as a section result's key.
 */
#include "feeds/vandrel/VDResultsKDS.h"

#include "core/comm/RMSectionResult.h"

uint32_t CVDResultsKDS::GetSectionKey(const CRMSectionResult& result) const {
    return static_cast<uint32_t>(result.competitorId);
}
