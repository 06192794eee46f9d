#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// The simulator's window values, without the console's drawing layer: colours are 0x00BBGGRR
// values, points and rectangles are whole pixels.
using COLORREF = uint32_t;

constexpr COLORREF SimRgb(int red, int green, int blue) {
    return static_cast<COLORREF>(red & 0xFF) | (static_cast<COLORREF>(green & 0xFF) << 8) |
           (static_cast<COLORREF>(blue & 0xFF) << 16);
}

struct SimPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const SimPoint&, const SimPoint&) = default;
};

// Right and bottom are outside the rectangle, so one of zero width or height holds no pixel.
struct SimRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const SimRect&, const SimRect&) = default;

    bool IsEmpty() const { return right <= left || bottom <= top; }

    // True when the two share at least one pixel.
    bool Intersects(const SimRect& other) const {
        return std::max(left, other.left) < std::min(right, other.right) &&
               std::max(top, other.top) < std::min(bottom, other.bottom);
    }

    // The smallest rectangle holding both; an empty one adds nothing.
    SimRect United(const SimRect& other) const {
        if (other.IsEmpty()) {
            return *this;
        }
        if (IsEmpty()) {
            return other;
        }
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

// A coordinate truncated toward zero. A view scaled far beyond any window can carry values past
// the int range: they stop at its ends, and a NaN gives 0, where a plain cast is undefined.
inline int TruncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
