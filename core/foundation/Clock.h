#pragma once

#include <chrono>
#include <cstdint>

// The process's clock. Logic reads the time only through it, so that tests can install a clock
// of their own and move time by hand. The process package is the clock of a running program;
// before one is installed, the system clock serves.
class CClock {
public:
    virtual ~CClock() = default;

    // Local time in microseconds since 1970 (a time of day broken down without any zone
    // correction gives the local wall-clock date and time).
    virtual int64_t GetClockTimeUs() = 0;
    // A counter in microseconds that never jumps with the wall clock.
    virtual int64_t GetCounterTimeUs() = 0;
    // Universal time minus local time in microseconds.
    virtual int64_t GetTimeZoneBiasUs() = 0;

    // The installed clock, else the system clock. Any thread may call it; installing is done
    // while no other thread reads the clock (start-up, or a test's set-up). Null restores the
    // system clock.
    static CClock& Current();
    // The current clock's counter as a steady-clock time point, for code that measures
    // intervals in std::chrono.
    static std::chrono::steady_clock::time_point CounterNow();
    static void SetCurrent(CClock* clock);
};
