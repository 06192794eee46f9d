#pragma once

#include <cstdint>

#include "feeds/vandrel/VDResults.h"

// The result records of the results-information feed: those of the multi-loop feed, except
// that a section time is kept by competitor and section, so a competitor's newer time through
// a section replaces the older one ("U") and only the latest is repeated.
class CVDResultsKDS : public CVDResults {
public:
    using CVDResults::CVDResults;

    // The result's competitor id.
    uint32_t GetSectionKey(const CRMSectionResult& result) const override;
};
