#pragma once

#include "core/model/CompetitorsObserver.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <cstdint>

// The scripted result manager as the competitor editor's tests find it: the data set's
// competitor database, its group (the event kGroup) with the started run kRun, the finished run
// kFinishedRun and the run kLaterRun not yet started, a second group kOtherGroup with a run of
// its own, and the transponder translation "S7" of code 4242. Every list is open:
//   database: 21 "12" Ben Cole 1002 (R12), 22 "40" Emil Fox 1040 (R40)
//   group:    11 "7" Anna Berg 1001 (R7), 12 "12" Ben Cole 1002 (R12), placeholder 13 on 815
//   kRun:     1 "7" Anna 1001 (R7), 2 "12" Ben 1002 (R12), placeholder 3 on 4711,
//             4 "99" Cleo Dahl 1099 (R99, in no other list)
//   finished: 31 "7" Anna 1001 (R7), 32 "12" Ben 1002 (R12)
//   later:    41 "12" Ben 1002 (R12)
class CompetitorStore : public ResultManagerEcho {
public:
    static constexpr uint32_t kDatabase = 0x80000000;
    static constexpr uint32_t kGroup = kEvent;
    static constexpr uint32_t kFinishedRun = kOtherRun;
    static constexpr uint32_t kLaterRun = 0x40000003;
    static constexpr uint32_t kOtherGroup = 0x80000002;
    static constexpr uint32_t kOtherGroupRun = 0x40000004;
    static constexpr uint32_t kTranslatedCode = 4242;

    CompetitorStore();

    CCompetitorsObserver m_observer;
};
