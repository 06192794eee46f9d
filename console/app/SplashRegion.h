#pragma once

#include "platform/ui/ZTypes.h"

#include <vector>

struct ZBitmap;

// The shape of the splash window from its mask picture: every run of pixels that is not white,
// one row high. Widget-free; CSplashDlg shapes its window with the union of the rectangles.
class SplashRegion {
public:
    // Colours within the tolerance above this one (each channel clipped at 255) lie outside the
    // window: only pure white.
    static constexpr COLORREF kTransparent = 0xFFFFFF;
    static constexpr COLORREF kTolerance = 0x101010;

    // The rows from the top, each from left to right.
    static std::vector<ZRect> FromMask(const ZBitmap& mask);
};
