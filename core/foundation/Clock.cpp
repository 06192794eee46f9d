#include "core/foundation/Clock.h"

#include <atomic>

#include "platform/process/ProcessEnvironment.h"

namespace {

// Serves until a program installs its package: the system's clocks, with the time zone bias
// taken once like the package does.
class CSystemClock final : public CClock {
public:
    int64_t GetClockTimeUs() override { return GetUniversalTimeUs() - m_bias; }
    int64_t GetCounterTimeUs() override { return GetMonotonicTimeUs(); }
    int64_t GetTimeZoneBiasUs() override { return m_bias; }

private:
    const int64_t m_bias = GetCurrentTimeZoneBiasUs();
};

std::atomic<CClock*> g_installed{nullptr};

}  // namespace

CClock& CClock::Current() {
    CClock* installed = g_installed.load(std::memory_order_acquire);
    if (installed != nullptr) {
        return *installed;
    }
    static CSystemClock system;
    return system;
}

std::chrono::steady_clock::time_point CClock::CounterNow() {
    return std::chrono::steady_clock::time_point(
        std::chrono::microseconds(Current().GetCounterTimeUs()));
}

void CClock::SetCurrent(CClock* clock) {
    g_installed.store(clock, std::memory_order_release);
}
