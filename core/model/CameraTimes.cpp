/*
 * Offsets and rebases camera times without overflow, giving kNoCameraTime for a result that does
 * not fit.
 */
#include "core/model/CameraTimes.h"

int64_t OffsetCameraTime(int64_t time, int64_t offset) {
    if (time == kNoCameraTime || offset == kNoCameraTime) {
        return time;
    }
    int64_t sum = 0;
    if (__builtin_add_overflow(time, offset, &sum)) {
        return kNoCameraTime;
    }
    return sum;
}

int64_t ShiftCameraTime(int64_t reference, int64_t rtcBase, int64_t utcBase, bool hasUtc,
                        int64_t rtc, int64_t utc) {
    if (reference == 0 || (rtcBase == 0 && utcBase == 0)) {
        return kNoCameraTime;
    }
    // UTC needs both a time on the record and a base; otherwise the RTC pair serves.
    const bool useUtc = hasUtc && utcBase != 0;
    const int64_t base = useUtc ? utcBase : rtcBase;
    const int64_t clock = useUtc ? utc : rtc;
    if (reference == kNoCameraTime || base == kNoCameraTime || clock == kNoCameraTime) {
        return kNoCameraTime;
    }
    // Exact in 128 bits, so that no intermediate difference can overflow.
    const __int128 shifted = static_cast<__int128>(reference) - base + clock;
    // Reference 1000, base 400 and clock 700 give 1300; with base 1700 the result is 0, which is
    // no time.
    if (shifted <= 0 || shifted >= kNoCameraTime) {
        return kNoCameraTime;
    }
    return static_cast<int64_t>(shifted);
}
