/*
 * Builds the named parameters of a results request and of a print. Both carry the run under
 * "UniqueID", but only the results request names a sort order, and only the print names
 * competitors, through JoinIds.
 */
#include "console/controls/ResultParameters.h"

#include "core/model/BaseRun.h"

int32_t ResultParameters::SortType(uint8_t runType, bool byClass) {
    // Grouping by class adds 2 to the base, so a race gives 0 or 2 and another run type 1 or 3.
    const int32_t base = runType == CBaseRun::kTypeRace ? 0 : 1;
    return byClass ? base + 2 : base;
}

CParameters ResultParameters::ForResults(uint32_t runId, uint8_t runType, bool byClass,
                                         const std::string& classFilter) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    parameters.SetString("ClassFilter", classFilter);
    parameters.SetInt("SortType", SortType(runType, byClass));
    return parameters;
}

CParameters ResultParameters::ForPrint(uint32_t runId, const std::vector<int32_t>& competitorIds,
                                       const std::string& classFilter) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    parameters.SetString("FilterCompetitors", JoinIds(competitorIds));
    if (!classFilter.empty()) {
        parameters.SetString("ClassFilter", classFilter);
    }
    return parameters;
}

std::string ResultParameters::JoinIds(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) {
        // The text is empty only before the first id, so no comma leads or trails: 12, 7 and 30
        // give "12,7,30".
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(id);
    }
    return text;
}
