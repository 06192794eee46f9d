#include "core/foundation/TimeSpan.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400'000'000;
// Anything from here on is a time of day rather than a duration.
constexpr int64_t kTimeOfDayThreshold = 51 * kMicrosPerDay;
// Room for the longest text: a sign, 20 digits, ":MM:SS" and ".dddd".
constexpr size_t kLongestText = 32;

// Time texts are made for every cell of every lap row, so the digits are written by hand rather
// than through the C library's formatting.
char* PutNumber(char* at, uint64_t value) {
    char digits[20];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const size_t count = static_cast<size_t>(digits + sizeof digits - first);
    std::memcpy(at, first, count);
    return at + count;
}

// The value's last `width` digits, with leading zeros.
char* PutDigits(char* at, uint64_t value, int width) {
    for (int index = width - 1; index >= 0; --index) {
        at[index] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}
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

    char text[kLongestText];
    char* at = text;
    if (totalSeconds) {
        at = PutNumber(at, hours * 3600 + minutes * 60 + seconds);
    } else {
        if (negative) {
            *at++ = '-';
        }
        if (compact && hours == 0) {
            if (minutes != 0) {
                at = PutNumber(at, minutes);
                *at++ = ':';
                at = PutDigits(at, seconds, 2);
            } else {
                at = PutNumber(at, seconds);
            }
        } else {
            at = PutNumber(at, hours);
            *at++ = ':';
            at = PutDigits(at, minutes, 2);
            *at++ = ':';
            at = PutDigits(at, seconds, 2);
        }
    }
    static constexpr uint64_t kDivisors[] = {0, 100'000, 10'000, 1'000, 100};
    if (decimals > 0) {
        *at++ = '.';
        at = PutDigits(at, micros / kDivisors[decimals], static_cast<int>(decimals));
    }

    // Cut to the buffer; the rest of the buffer reads as zeros.
    const size_t length = std::min(static_cast<size_t>(at - text), capacity - 1);
    std::memcpy(buffer, text, length);
    std::memset(buffer + length, 0, capacity - length);
    return buffer;
}
