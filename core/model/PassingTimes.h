#pragma once

#include <cstdint>

// The time of day of a passing of either kind, from the clocks it carries: the UTC time plus
// its offset when asked for and known (not 0), otherwise the decoder's clock plus its offset.
// Received clock values are not trusted to stay in range: the sums wrap instead of overflowing.
int64_t PassingTimeOfDay(bool useUtc, int64_t rtcTime, int64_t offsetTime, int64_t utcTime,
                         int64_t utcOffsetTime);
