#pragma once

#include <cstdint>

// What the J6 data connector last sent to one transponder's onboard display, so that a row
// update sends only the messages whose values changed.
struct J6OnboardState {
    int32_t laps = 0;
    int32_t position = 0;
    int64_t gapBehind = 0;
    int64_t lastLapTime = 0;
    int64_t lastPassingTime = 0;
    uint8_t spare = 0;
};
