/*
 * Holds pictures by index, either added singly or cut from a strip.
 */
#include "platform/ui/ZImageList.h"

#include <utility>

ZImageList ZImageList::FromStrip(const ZBitmap& strip, int width, int height, COLORREF mask) {
    ZImageList list(width, height);
    if (width <= 0 || height <= 0 || strip.IsEmpty()) {
        return list;
    }
    // Reorders the colour to the bitmap's layout at full opacity: RGB(255, 128, 0) becomes
    // 0xFFFF8000. A pixel that is not fully opaque therefore never matches the mask.
    const uint32_t maskPixel = 0xFF000000u | (static_cast<uint32_t>(GetRValue(mask)) << 16) |
                               (static_cast<uint32_t>(GetGValue(mask)) << 8) | GetBValue(mask);
    // Only whole pictures are cut: a strip 40 wide gives two of width 16, and the last 8 columns
    // are dropped. Rows below a short strip stay transparent.
    for (int left = 0; left + width <= strip.width; left += width) {
        ZBitmap image(width, height, 0);
        for (int y = 0; y < height && y < strip.height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = strip.At(left + x, y);
                image.At(x, y) = pixel == maskPixel ? 0 : pixel;
            }
        }
        list.Add(std::move(image));
    }
    return list;
}

// The pointer may dangle after the next Add, which can move the pictures.
const ZBitmap* ZImageList::GetImage(int index) const {
    return index >= 0 && index < GetImageCount() ? &m_images[static_cast<size_t>(index)] : nullptr;
}

int ZImageList::Add(ZBitmap image) {
    m_images.push_back(std::move(image));
    return GetImageCount() - 1;
}

bool ZImageList::Replace(int index, ZBitmap image) {
    if (index < 0 || index >= GetImageCount()) {
        return false;
    }
    m_images[static_cast<size_t>(index)] = std::move(image);
    return true;
}
