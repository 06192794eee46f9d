#pragma once

#include <cstdint>

// One completed lap of a simulated competitor.
class CLapTime {
public:
    int64_t lapTime = 0;  // microseconds
    // Laps completed before this one.
    int lapIndex = 0;
};
