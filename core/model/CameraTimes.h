#pragma once

#include <cstdint>
#include <limits>

// The time arithmetic of the camera's records. Their times are signed 64-bit microsecond counts
// from the camera server, where the largest value means no time. The values arrive over the
// network, so no sum here may overflow: a sum that cannot be represented is no time.

inline constexpr int64_t kNoCameraTime = std::numeric_limits<int64_t>::max();

// A clock value that stands for a moment: neither 0 nor no time.
inline bool IsSetCameraTime(int64_t time) {
    return time != 0 && time != kNoCameraTime;
}

// The time plus its clock's offset (an offset of no time counts as 0); no time when the time is
// no time or the sum does not fit.
int64_t OffsetCameraTime(int64_t time, int64_t offset);

// The record's clock time moved onto a time base: the reference stands for the base's clock
// values. With a UTC time on the record and a UTC base, reference - UTC base + UTC; otherwise
// reference - RTC base + RTC. No time when there is no time base (reference 0, or both bases 0),
// an operand is no time, or the result is not a time after 0 that fits; the record then falls
// back to its own time.
int64_t ShiftCameraTime(int64_t reference, int64_t rtcBase, int64_t utcBase, bool hasUtc,
                        int64_t rtc, int64_t utc);
