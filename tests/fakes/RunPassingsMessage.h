#pragma once

#include "core/model/BasePassing.h"

#include <cstdint>
#include <vector>

class CMessage;

// A message of a run's passings (CRunPassingsForm) read back: the run id and each passing whole,
// in order. Read from the message's start; the message's position is left as it was.
struct RunPassingsMessage {
    uint32_t runId = 0;
    std::vector<CBasePassing> passings;
    // False when the message ran short of its count.
    bool complete = false;

    static RunPassingsMessage Read(CMessage& message);
};
