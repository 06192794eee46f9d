#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in memory: rows top-down, each pixel 0xAARRGGBB with straight (not premultiplied)
// alpha. This is what the console's picture classes hand to a ZDC.
struct ZBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    ZBitmap() = default;
    ZBitmap(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(Count(w, h), fill) {}

    bool IsEmpty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

private:
    static size_t Count(int w, int h) {
        return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    }
};
