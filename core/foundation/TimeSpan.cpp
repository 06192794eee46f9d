#include "core/foundation/TimeSpan.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400'000'000;
// Anything from here on is a time of day rather than a duration.
constexpr int64_t kTimeOfDayThreshold = 51 * kMicrosPerDay;
}  // namespace

char* FormatTimeSpan(char* buffer, size_t capacity, int64_t time, int compact, unsigned decimals,
                     bool totalSeconds) {
    if (decimals > 4) {
        return nullptr;
    }
    if (buffer == nullptr || capacity == 0) {
        return buffer;
    }
    if (time == std::numeric_limits<int64_t>::max()) {
        buffer[0] = '\0';
        return buffer;
    }
    if (time >= kTimeOfDayThreshold) {
        time %= kMicrosPerDay;
    }
    const bool negative = time < 0;
    // The most negative value has no absolute value; clamp it one microsecond in.
    uint64_t magnitude = negative
                             ? (time == std::numeric_limits<int64_t>::min()
                                    ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                                    : static_cast<uint64_t>(-time))
                             : static_cast<uint64_t>(time);
    const uint64_t micros = magnitude % kMicrosPerSecond;
    const uint64_t seconds = (magnitude / kMicrosPerSecond) % 60;
    const uint64_t minutes = (magnitude / (60 * kMicrosPerSecond)) % 60;
    const uint64_t hours = magnitude / (3600 * kMicrosPerSecond);
    const char* sign = negative ? "-" : "";

    std::memset(buffer, 0, capacity);
    if (totalSeconds) {
        std::snprintf(buffer, capacity, "%" PRIu64, hours * 3600 + minutes * 60 + seconds);
    } else if (compact && hours == 0) {
        if (minutes != 0) {
            std::snprintf(buffer, capacity, "%s%u:%02u", sign, static_cast<unsigned>(minutes),
                          static_cast<unsigned>(seconds));
        } else {
            std::snprintf(buffer, capacity, "%s%u", sign, static_cast<unsigned>(seconds));
        }
    } else {
        std::snprintf(buffer, capacity, "%s%llu:%02u:%02u", sign,
                      static_cast<unsigned long long>(hours), static_cast<unsigned>(minutes),
                      static_cast<unsigned>(seconds));
    }

    const size_t used = std::strlen(buffer);
    static constexpr const char* kFormats[] = {nullptr, ".%01u", ".%02u", ".%03u", ".%04u"};
    static constexpr uint64_t kDivisors[] = {0, 100'000, 10'000, 1'000, 100};
    if (decimals > 0 && used < capacity) {
        std::snprintf(buffer + used, capacity - used, kFormats[decimals],
                      static_cast<unsigned>(micros / kDivisors[decimals]));
    }
    return buffer;
}
