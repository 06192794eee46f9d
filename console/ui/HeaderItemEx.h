#pragma once

// What a header keeps beside each of its items: auto width, room for the sort arrow in it, a
// fixed width, and the width limits (a maximum below the minimum means none).
struct HeaderItemEx {
    enum : unsigned { kAutoWidth = 0x1, kSortArrowRoom = 0x2, kFixedWidth = 0x4 };

    unsigned style = 0;
    int minWidth = 0;
    int maxWidth = -1;

    bool IsFixed() const { return (style & kFixedWidth) != 0; }
    bool HasLimits() const { return maxWidth >= minWidth; }
    // The width kept inside the limits (a fixed column keeps any width it is given).
    int Clamp(int width) const {
        if (IsFixed() || !HasLimits())
            return width;
        return width < minWidth ? minWidth : width > maxWidth ? maxWidth : width;
    }
};
