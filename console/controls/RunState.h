#pragma once

#include "core/model/BaseRun.h"

// A run's state by its flag word: running while 0x2 is set, started once 0x4 is set, finished
// when started and no longer running (a running run has 0x4 as well).
inline bool IsRunning(const CBaseRun& run) {
    return (run.GetFlags() & 0x2) != 0;
}

inline bool HasStarted(const CBaseRun& run) {
    return (run.GetFlags() & 0x4) != 0;
}

inline bool IsFinished(const CBaseRun& run) {
    return (run.GetFlags() & 0x6) == 0x4;
}
