#pragma once

#include "core/foundation/Parameters.h"

#include <cstdint>
#include <string>
#include <vector>

// The parameter sets with which the result lists ask the server for a run's results and hand a
// print to the print templates.
class ResultParameters {
public:
    // 0 a race, 1 any other run type; by class 2 and 3.
    static int32_t SortType(uint8_t runType, bool byClass);
    // "UniqueID", "ClassFilter" (as given, also empty) and "SortType" of the results view.
    static CParameters ForResults(uint32_t runId, uint8_t runType, bool byClass,
                                  const std::string& classFilter);
    // "UniqueID", "FilterCompetitors" (the ids joined by ",", empty for none) and "ClassFilter"
    // only when a class filter was given.
    static CParameters ForPrint(uint32_t runId, const std::vector<int32_t>& competitorIds,
                                const std::string& classFilter);
    // The ids as signed decimals joined by "," without blanks.
    static std::string JoinIds(const std::vector<int32_t>& ids);
};
