/*
 * Counts ticks until a record's repeat is due: with rate 10 and 100 ms ticks, call 102 returns
 * true.
 */
#include "feeds/vandrel/VDRepeatCounter.h"

bool CVDRepeatCounter::Tick(uint32_t rateSeconds, int32_t tickMs) {
    if (rateSeconds == 0 || tickMs <= 0) {
        return false;
    }
    const uint32_t ticksPerRate = rateSeconds * (1000u / static_cast<uint32_t>(tickMs));
    if (m_ticks > ticksPerRate) {
        m_ticks = 0;
        return true;
    }
    ++m_ticks;
    return false;
}
