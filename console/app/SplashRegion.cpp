/*
 * Turns a mask picture into rectangles one pixel high that cover its non-white runs. Each row is
 * scanned by two inner loops sharing one column counter: the first skips outside pixels, the
 * second measures the run that follows. A pixel is outside only when red, green and blue all
 * match; its alpha byte is ignored.
 */
#include "console/app/SplashRegion.h"

#include "platform/ui/ZBitmap.h"

#include <algorithm>

namespace {

bool InRange(uint32_t value, uint32_t low, uint32_t tolerance) {
    // The sum is clipped to the channel's range: for white, 255 + 16 becomes 255, so only 255
    // matches.
    return value >= low && value <= std::min<uint32_t>(low + tolerance, 255);
}

// True for a pixel (0xAARRGGBB) in the transparent range.
bool IsOutside(uint32_t pixel) {
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return InRange(red, GetRValue(SplashRegion::kTransparent),
                   GetRValue(SplashRegion::kTolerance)) &&
           InRange(green, GetGValue(SplashRegion::kTransparent),
                   GetGValue(SplashRegion::kTolerance)) &&
           InRange(blue, GetBValue(SplashRegion::kTransparent),
                   GetBValue(SplashRegion::kTolerance));
}

}  // namespace

std::vector<ZRect> SplashRegion::FromMask(const ZBitmap& mask) {
    std::vector<ZRect> runs;
    if (mask.IsEmpty())
        return runs;
    for (int y = 0; y < mask.height; ++y) {
        int x = 0;
        while (x < mask.width) {
            while (x < mask.width && IsOutside(mask.At(x, y)))
                ++x;
            const int start = x;
            while (x < mask.width && !IsOutside(mask.At(x, y)))
                ++x;
            // A row ending in white leaves start at the width, and no empty rectangle is added.
            if (x > start)
                runs.push_back({start, y, x, y + 1});
        }
    }
    return runs;
}
