#pragma once

#include <cstdint>

#include "tests/core/comm/RMCommFixture.h"

// Lap rows for the line-up tests, as the run's lap view holds them: a car's passing on its lap
// while the leader has his, under the flag colour of the lap.
namespace lineuprows {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 36'000 * kSecond;
// The flag colours of a lap row.
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;
constexpr uint32_t kYellowNC = 3;  // a yellow that does not count
constexpr uint32_t kRed = 4;

// A passing of car `car` (transponder 1000 + car) on its lap `lap` while the leader has
// `leadLaps`, `at` seconds after the start, under the flag colour.
RMLapRow Passing(uint32_t id, int32_t car, uint16_t lap, uint16_t leadLaps, double at,
                 uint32_t colour = kGreen);

}  // namespace lineuprows
