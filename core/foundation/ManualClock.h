#pragma once

#include <atomic>
#include <cstdint>

#include "core/foundation/Clock.h"

// A process clock set and moved by hand: by a test, or by a race replay that scripts the time.
// While it lives it is the process's clock; the system clock comes back when it goes.
class CManualClock : public CClock {
public:
    explicit CManualClock(int64_t localTimeUs = 0, int64_t biasUs = 0)
        : m_localTimeUs(localTimeUs), m_biasUs(biasUs) {
        CClock::SetCurrent(this);
    }
    ~CManualClock() override { CClock::SetCurrent(nullptr); }

    int64_t GetClockTimeUs() override { return m_localTimeUs.load(); }
    // The counter moves with the clock.
    int64_t GetCounterTimeUs() override { return m_localTimeUs.load(); }
    int64_t GetTimeZoneBiasUs() override { return m_biasUs.load(); }

    void Set(int64_t localTimeUs) { m_localTimeUs = localTimeUs; }
    void Advance(int64_t us) { m_localTimeUs += us; }

private:
    std::atomic<int64_t> m_localTimeUs;
    std::atomic<int64_t> m_biasUs;
};
