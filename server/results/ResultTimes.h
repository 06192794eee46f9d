#pragma once

#include <cstdint>
#include <limits>

// Arithmetic on the result calculation's times: signed microseconds where the largest value
// means no time. An unset operand gives no time, and so does a result beyond the range (an
// operator can type any passing time), so that no time never turns into a value.
namespace ResultTimes {

inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

inline int64_t Difference(int64_t a, int64_t b) {
    int64_t result = 0;
    if (a == kNoTime || b == kNoTime || __builtin_sub_overflow(a, b, &result)) {
        return kNoTime;
    }
    return result;
}

inline int64_t Sum(int64_t a, int64_t b) {
    int64_t result = 0;
    if (a == kNoTime || b == kNoTime || __builtin_add_overflow(a, b, &result)) {
        return kNoTime;
    }
    return result;
}

}  // namespace ResultTimes
