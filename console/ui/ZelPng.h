#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ZDC;

// A picture decoded from PNG data, kept as a device-independent bitmap: 1, 4, 8 or 24 bits per
// pixel, rows bottom-up and padded to four bytes, a colour table for the paletted depths, and an
// optional alpha plane (one byte a pixel, row 0 at the bottom). Pictures without 32-bit pixels
// are composited onto their background chunk's colour, or grey 192, while decoding; a palette
// whose one transparency entry is alpha 0 makes index 0 transparent, other transparency data
// switches palette alpha on. Drawing blends by the alpha and scales nearest-neighbour.
//
// PNG files come from users (result-monitor pictures): a file that fails to decode is refused
// with a log line and leaves the picture empty. User interface thread.
class CZelPng {
public:
    struct RGBQUAD {
        uint8_t blue = 0;
        uint8_t green = 0;
        uint8_t red = 0;
        uint8_t alpha = 0;  // an alpha value when palette alpha is on
        friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
    };

    // Each side at most this many pixels.
    static constexpr uint32_t kMaxSide = 16384;
    // A decoded picture at most this many pixels, more than any window shows: the header's size
    // is checked before any room is taken for the pixels.
    static constexpr uint64_t kMaxPixels = uint64_t{4096} * 4096;

    CZelPng() = default;
    virtual ~CZelPng() = default;
    CZelPng(const CZelPng&) = default;
    CZelPng& operator=(const CZelPng&) = default;

    // The picture of the resource id (ZResources); false, logged, when it is missing or bad.
    bool LoadResource(int id);
    // The resource's strip of pictures side by side cut into pictures of the size, magenta
    // transparent; an empty list of that size (logged) when the picture is missing.
    static ZImageList LoadStrip(int id, int width, int height);
    // Decodes PNG data from memory; false, with the picture empty, when it is no good PNG.
    bool ReadFromMemory(const void* data, size_t size);
    // Decodes from an open file positioned at the PNG signature.
    bool ReadFromFile(std::FILE* file);

    // Draws at (x, y) at the size (a negative width or height: the picture's own); false when
    // the picture is empty or disabled or a size is 0.
    bool Draw(ZDC& dc, int x, int y, int width = -1, int height = -1) const;
    // The pixels of a drawing at the size (blending, transparency and scaling applied), as
    // Draw hands them to the DC.
    ZBitmap Render(int width, int height) const;
    // The part (in the drawing's coordinates) of a drawing at the size.
    ZBitmap Render(int width, int height, const ZRect& part) const;

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitsPerPixel() const { return m_bits; }
    int GetColorCount() const { return static_cast<int>(m_palette.size()); }
    bool HasAlpha() const { return !m_alpha.empty(); }
    bool HasPaletteAlpha() const { return m_paletteAlpha; }
    int GetTransparentIndex() const { return m_transparentIndex; }
    RGBQUAD GetBackground() const { return m_background; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetGlobalAlpha(uint8_t alpha) { m_globalAlpha = alpha; }

    // Alpha plane access in bitmap coordinates (y = 0 is the bottom row); 0 and ignored without
    // a plane or outside the picture.
    uint8_t AlphaGet(int x, int y) const;
    void AlphaSet(int x, int y, uint8_t value);
    // A zeroed alpha plane.
    void AlphaCreate();
    // Copies another picture's alpha plane when both have the same size.
    bool AlphaCopy(const CZelPng& other);

    // Allocates an empty bitmap: bits 0-1 become 1, 2-4 become 4, 5-8 become 8, more 24.
    bool Create(int width, int height, int bits);
    void SetPalette(const std::vector<RGBQUAD>& colors);
    void SetGrayPalette();
    void SetPaletteColor(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0);
    RGBQUAD GetPaletteColor(int index) const;
    // The palette index at (x, y) (bitmap coordinates); outside: the transparent index if set,
    // else 0.
    int GetPixelIndex(int x, int y) const;
    // The colour at (x, y) (bitmap coordinates) with its alpha.
    RGBQUAD GetPixelColor(int x, int y) const;
    RGBQUAD GetTransColor() const;
    bool IsInside(int x, int y) const;
    // Takes over the other picture's pixels and settings and leaves it empty.
    void Transfer(CZelPng& other);
    // Turns the picture into 8-bit grey: grey = (30 red + 59 green + 11 blue) / 100.
    void GrayScale();
    // Forgets the picture.
    void Clear();

private:
    friend class ZelPngDecoder;

    size_t RowOffset(int y) const { return static_cast<size_t>(y) * m_stride; }
    void SetPixelIndex(int x, int y, int index);

    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    int m_stride = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<RGBQUAD> m_palette;
    std::vector<uint8_t> m_alpha;
    int m_transparentIndex = -1;
    uint8_t m_globalAlpha = 255;
    bool m_paletteAlpha = false;
    RGBQUAD m_background;
    bool m_enabled = true;
};
