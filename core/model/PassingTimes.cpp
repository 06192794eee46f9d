/*
 * Chooses one clock with its offset and adds the two.
 */
#include "core/model/PassingTimes.h"

namespace {

// Adds as unsigned because signed overflow is undefined; the largest value plus 1 becomes the
// smallest.
int64_t AddTimes(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

int64_t PassingTimeOfDay(bool useUtc, int64_t rtcTime, int64_t offsetTime, int64_t utcTime,
                         int64_t utcOffsetTime) {
    return useUtc && utcTime != 0 ? AddTimes(utcTime, utcOffsetTime)
                                  : AddTimes(rtcTime, offsetTime);
}
