#pragma once

#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZDC;

// A small device-independent bitmap held as one block: the 40-byte information header, the
// palette and the pixel rows (bottom-up, each padded to four bytes), with palette and pixel
// operations, drawing and saving as a BMP file. Depths: 1, 4 and 8 bits with a palette of 2, 16
// or 256 entries, and 24 bits (blue, green, red) without one. User interface thread.
class CZelxDib {
public:
    struct RGBQUAD {
        uint8_t rgbBlue = 0;
        uint8_t rgbGreen = 0;
        uint8_t rgbRed = 0;
        uint8_t rgbReserved = 0;
        friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
    };
    // The information header's fields, as the block starts with them (little-endian).
    struct BITMAPINFOHEADER {
        uint32_t biSize = 40;
        int32_t biWidth = 0;
        int32_t biHeight = 0;
        uint16_t biPlanes = 1;
        uint16_t biBitCount = 0;
        uint32_t biCompression = 0;
        uint32_t biSizeImage = 0;
        int32_t biXPelsPerMeter = 0;
        int32_t biYPelsPerMeter = 0;
        uint32_t biClrUsed = 0;
        uint32_t biClrImportant = 0;
    };
    static constexpr size_t kHeaderSize = 40;

    // Makes a new block; the old one is freed. Null when the size is not positive or the memory
    // cannot be had.
    uint8_t* Create(int width, int height, int bitsPerPixel);
    void Clone(const CZelxDib& other);
    // Every pixel byte becomes the value.
    void Clear(uint8_t value);

    // At natural size; false without a block.
    bool Draw(ZDC& dc, int x, int y) const;
    bool Stretch(ZDC& dc, int x, int y, int width, int height) const;

    // Each palette entry moves percent (at most 100) of the way to the colour.
    void BlendPalette(COLORREF color, int percent);
    // Entry 0 black to the last entry white, evenly.
    void SetGrayPalette();
    void SetPaletteIndex(int index, uint8_t red, uint8_t green, uint8_t blue);
    void SetPaletteIndex(int index, COLORREF color);
    void SetPaletteIndex(int index, RGBQUAD color);
    RGBQUAD GetPaletteIndex(int index) const;
    // The entry closest to the colour (smallest sum of squared channel differences).
    int GetNearestIndex(RGBQUAD color) const;

    // Palette bitmaps only; outside the picture nothing happens and a read gives 0.
    int GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, int index);
    // Through the palette (a set stores the nearest entry), or the pixel's bytes at 24 bits.
    RGBQUAD GetPixelColor(int x, int y) const;
    void SetPixelColor(int x, int y, RGBQUAD color);
    void SetPixelColor(int x, int y, COLORREF color);

    // Hue, saturation and lightness on scales of 0-240, carried in red, green and blue.
    static RGBQUAD RGBtoHSL(RGBQUAD color);
    static RGBQUAD HSLtoRGB(RGBQUAD hsl);
    // Red and blue exchanged.
    static RGBQUAD RGBtoBGR(RGBQUAD color);

    bool IsValid() const { return !m_block.empty(); }
    // Header, palette and pixels.
    size_t GetSize() const { return m_block.size(); }
    const uint8_t* GetBits() const;
    uint8_t* GetBits();
    size_t GetPaletteSize() const { return static_cast<size_t>(m_paletteEntries) * 4; }
    int GetWidth() const { return m_header.biWidth; }
    int GetHeight() const { return m_header.biHeight; }
    int GetBitsPerPixel() const { return m_header.biBitCount; }
    const std::vector<uint8_t>& GetBlock() const { return m_block; }

    // Writes the file whole (created when missing): the 14-byte file header, then the block.
    bool SaveBitmap(const std::string& fileName) const;

private:
    bool IsInside(int x, int y) const;
    uint8_t* Row(int y);
    const uint8_t* Row(int y) const;
    uint8_t* Palette() { return m_block.data() + kHeaderSize; }
    const uint8_t* Palette() const { return m_block.data() + kHeaderSize; }

    std::vector<uint8_t> m_block;
    BITMAPINFOHEADER m_header;
    int m_lineWidth = 0;
    uint16_t m_paletteEntries = 0;
};
