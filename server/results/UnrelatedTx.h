#pragma once

#include "server/results/ResultTimes.h"

#include <cstdint>

// A transponder seen in a run that belongs to none of the run's competitors: how often and
// where it was seen last, so that the operator can find a competitor with a wrong transponder.
struct CUnrelatedTx {
    uint32_t transponder = 0;
    uint32_t passingCount = 0;
    // Time of day of the last passing.
    int64_t lastPassingTime = ResultTimes::kNoTime;
    int32_t lastTimelineId = -1;
};
