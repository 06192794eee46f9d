#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>

// The lines around a report cell: widths in report units (0: no line) and colours. Cells point to
// a border the caller keeps; the report never owns one.
struct CZelReportBorder {
    int32_t leftWidth = 0;
    int32_t topWidth = 0;
    int32_t rightWidth = 0;
    int32_t bottomWidth = 0;
    COLORREF leftColor = 0;
    COLORREF topColor = 0;
    COLORREF rightColor = 0;
    COLORREF bottomColor = 0;

    void Clear() { *this = CZelReportBorder{}; }
    void SetAll(int32_t width, COLORREF color) {
        leftWidth = topWidth = rightWidth = bottomWidth = width;
        leftColor = topColor = rightColor = bottomColor = color;
    }
    void Set(int32_t left, COLORREF leftLine, int32_t top, COLORREF topLine, int32_t right,
             COLORREF rightLine, int32_t bottom, COLORREF bottomLine) {
        leftWidth = left;
        leftColor = leftLine;
        topWidth = top;
        topColor = topLine;
        rightWidth = right;
        rightColor = rightLine;
        bottomWidth = bottom;
        bottomColor = bottomLine;
    }
};
