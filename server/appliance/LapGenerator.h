#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "server/appliance/SimulatorScenario.h"

// Seeded laps for the simulated appliance: each transponder crosses the loop once per lap, its
// lap times drawn evenly between the scenario's limits. The same seed gives the same passings.
class CLapGenerator {
public:
    // startUtc: the appliance's start; the laps begin the scenario's start offset later.
    CLapGenerator(const SimulatorScenario::Laps& laps, int64_t startUtc);

    // Whether a passing is due at or before the time.
    bool IsDue(int64_t utc) const;
    // The instant of the next passing; nothing when every runner has finished.
    std::optional<int64_t> NextUtc() const;
    // The next passing (the earliest due; the first transponder of equal times), with its UTC
    // time, loop and transponder filled. Only when one is due.
    SdkPassing TakeNext();

private:
    struct Runner {
        uint32_t transponder = 0;
        int64_t nextUtc = 0;
        uint32_t lapsLeft = 0;
    };

    int64_t DrawLapUs();
    // The index of the runner with the earliest next passing among those with laps left;
    // kNone when none has laps left.
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t Earliest() const;

    std::mt19937 m_random;
    int64_t m_minLapUs;
    int64_t m_maxLapUs;
    int32_t m_loopId;
    std::vector<Runner> m_runners;
};
