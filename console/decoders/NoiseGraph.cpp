/*
 * Draws the noise levels of a decoder as a small bar picture and keeps the last one made. Drawing
 * works by painting over: background, guides, bars, then the frame. The caching call compares its
 * input with what the kept picture was made from.
 */
#include "console/decoders/NoiseGraph.h"

#include <algorithm>

namespace {

// A COLORREF holds red in its low byte, the picture's pixel holds blue there, with full alpha on
// top: the bar colour becomes 0xFF1D4F74.
uint32_t Pixel(COLORREF color) {
    return 0xFF000000u | (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) |
           GetBValue(color);
}

// Rows top (included) to bottom (left out), clipped to the picture.
void FillRows(ZBitmap& picture, int left, int top, int right, int bottom, COLORREF color) {
    const uint32_t pixel = Pixel(color);
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x) {
            picture.At(x, y) = pixel;
        }
    }
}

}  // namespace

ZBitmap NoiseGraph::Render(const std::vector<uint8_t>& levels, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    ZBitmap picture(width, height, Pixel(kBackground));
    FillRows(picture, 0, height / 4, width, height / 2, kGuide);
    FillRows(picture, 0, height / 2 - 1, width, height * 3 / 4, kGuide);
    int x = width - 1;
    // One column per level, from the newest backwards; levels beyond the width are not drawn.
    for (auto level = levels.rbegin(); level != levels.rend() && x >= 0; ++level, --x) {
        // Levels above 100 count as 100. At height 40 a level of 50 fills rows 20 to 39.
        const int bar = height * std::min<int>(*level, 100) / 100;
        FillRows(picture, x, height - bar, x + 1, height, kBar);
    }
    FillRows(picture, 0, 0, width, 1, kFrame);
    FillRows(picture, 0, height - 1, width, height, kFrame);
    FillRows(picture, 0, 0, 1, height, kFrame);
    FillRows(picture, width - 1, 0, width, height, kFrame);
    return picture;
}

const ZBitmap& NoiseGraph::Get(const std::vector<uint8_t>& levels, int width, int height) {
    // The flag forces the first rendering, whatever the other members hold.
    if (!m_made || width != m_picture.width || height != m_picture.height || levels != m_levels) {
        m_picture = Render(levels, width, height);
        m_levels = levels;
        m_made = true;
        ++m_renders;
    }
    return m_picture;
}
