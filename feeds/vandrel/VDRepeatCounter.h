#pragma once

#include <cstdint>

// The repeat clock of one record letter, counted in the host's ticks: with a rate of r seconds
// and ticks of t ms, a record is due every r * (1000 / t) + 2 ticks, so every r seconds and two
// ticks. A rate of 0 never repeats and leaves the count where it is.
class CVDRepeatCounter {
public:
    // One tick; true when the letter's record is due again (the count starts over then).
    bool Tick(uint32_t rateSeconds, int32_t tickMs);

private:
    uint32_t m_ticks = 0;
};
