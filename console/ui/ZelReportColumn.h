#pragma once

#include <cstdint>

struct ZFontSpec;

// A column of a report table: its width in report units, how its texts align and the font its
// cells fall back on.
struct CZelReportColumn {
    enum : int32_t { kLeft = 0, kRight = 1, kCenter = 2 };

    int32_t width = 0;
    int32_t alignment = kLeft;
    const ZFontSpec* font = nullptr;
};
