#pragma once

#include <cstdint>

// A passing held back by the photocell delay until it is due.
class CRecord {
public:
    int transponder = 0;
    int loopId = 0;
    int laneCode = 0;
    int hits = 0;
    int strength = 0;
    int64_t time = 0;  // microseconds, the crossing
    int64_t due = 0;   // microseconds, when it is sent
};
