/*
 * Draws both pictures pixel by pixel, the ticked one starting as a copy of the finished box.
 */
#include "console/ui/CheckImages.h"

#include <utility>

ZImageList CheckImages() {
    constexpr int size = 16;
    ZImageList images(size, size);
    constexpr uint32_t kClear = 0x00000000;
    constexpr uint32_t kFrame = 0xFF1C5180;
    constexpr uint32_t kInside = 0xFFFFFFFF;
    constexpr uint32_t kTick = 0xFF21A121;
    ZBitmap box(size, size, kClear);
    // Pixels 2 to 13 make a 12-pixel box with a clear margin of two on each side.
    for (int y = 2; y <= 13; ++y) {
        for (int x = 2; x <= 13; ++x) {
            const bool edge = x == 2 || x == 13 || y == 2 || y == 13;
            box.At(x, y) = edge ? kFrame : kInside;
        }
    }
    ZBitmap ticked = box;
    // A tick: down from (4, 7) to (6, 10), then up to (11, 4), two pixels thick.
    for (int i = 0; i <= 2; ++i) {
        ticked.At(4 + i, 7 + i) = kTick;
        ticked.At(4 + i, 8 + i) = kTick;
    }
    // The first step repaints (6, 9) and (6, 10), where the down stroke ended, so the strokes
    // join.
    for (int i = 0; i <= 5; ++i) {
        ticked.At(6 + i, 9 - i) = kTick;
        ticked.At(6 + i, 10 - i) = kTick;
    }
    images.Add(std::move(box));
    images.Add(std::move(ticked));
    return images;
}
