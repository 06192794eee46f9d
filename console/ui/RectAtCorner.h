#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>

// The rectangle of the size at the corner, every side held within the range of an int: places
// read from a profile may hold any numbers, whose sums would overflow.
inline ZRect RectAtCorner(int64_t left, int64_t top, int64_t width, int64_t height) {
    const auto held = [](int64_t value) {
        return static_cast<int>(value < INT32_MIN   ? INT32_MIN
                                : value > INT32_MAX ? INT32_MAX
                                                    : value);
    };
    return {held(left), held(top), held(left + width), held(top + height)};
}
