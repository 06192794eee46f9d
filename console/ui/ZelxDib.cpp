/*
 * Keeps a small bitmap as one byte block (information header, palette, pixel rows) and reads,
 * changes, draws and saves it. Create lays out the block and sets m_header, m_lineWidth and
 * m_paletteEntries, from which the accessors work out where the palette, the rows and the pixels
 * lie, so it has to succeed before there is a picture to work on. Pixel access passes a bounds
 * check and then goes through the palette or straight to three colour bytes. Drawing converts the
 * picture to a ZBitmap first, while saving puts a file header before the block as it stands.
 */
#include "console/ui/ZelxDib.h"

#include "console/ui/DibPixels.h"
#include "core/foundation/FileFunctions.h"
#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZDC.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr int kHslMax = 240;
constexpr int kRgbMax = 255;
// The hue of a grey, which has none.
constexpr int kUndefinedHue = kHslMax * 2 / 3;

// Writing byte by byte, low byte first, gives the same file layout on a host of either byte order.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Fills exactly 40 bytes at fixed offsets. Copying the struct instead would make the block depend
// on the compiler's padding and the host's byte order.
void WriteHeader(const CZelxDib::BITMAPINFOHEADER& header, uint8_t* at) {
    Put32(at, header.biSize);
    Put32(at + 4, static_cast<uint32_t>(header.biWidth));
    Put32(at + 8, static_cast<uint32_t>(header.biHeight));
    Put16(at + 12, header.biPlanes);
    Put16(at + 14, header.biBitCount);
    Put32(at + 16, header.biCompression);
    Put32(at + 20, header.biSizeImage);
    Put32(at + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
    Put32(at + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
    Put32(at + 32, header.biClrUsed);
    Put32(at + 36, header.biClrImportant);
}

// COLORREF is read through its macros because its channel order is the reverse of RGBQUAD's, which
// starts with blue.
CZelxDib::RGBQUAD FromColor(COLORREF color) {
    return {GetBValue(color), GetGValue(color), GetRValue(color), 0};
}

// One channel of a colour as a function of hue: it climbs from n1 to n2 over the first sixth of
// the circle (0-40), stays at n2 up to 120, falls back by 160 and rests at n1. With n1 = 0, n2 =
// 240 and hue 20 the result is (240 * 20 + 20) / 40 = 120. The added 20 is half the divisor and
// rounds to nearest.
int HueToRgb(int n1, int n2, int hue) {
    // Callers shift the hue by a third of the circle (80) either way, so a single wrap in each
    // direction is enough.
    if (hue < 0) {
        hue += kHslMax;
    }
    if (hue > kHslMax) {
        hue -= kHslMax;
    }
    if (hue < kHslMax / 6) {
        return n1 + (((n2 - n1) * hue + kHslMax / 12) / (kHslMax / 6));
    }
    if (hue < kHslMax / 2) {
        return n2;
    }
    if (hue < kHslMax * 2 / 3) {
        return n1 + (((n2 - n1) * (kHslMax * 2 / 3 - hue) + kHslMax / 12) / (kHslMax / 6));
    }
    return n1;
}

// Clamps before narrowing, since a plain cast would turn 256 into 0.
uint8_t Channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, kRgbMax)); }

// The picture as the painting layer takes it: top-down, opaque.
ZBitmap ToBitmap(const CZelxDib& dib) {
    ZBitmap bitmap(dib.GetWidth(), dib.GetHeight());
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const CZelxDib::RGBQUAD color = dib.GetPixelColor(x, y);
            // The alpha byte is forced to 255. The reserved byte of a colour is not used as alpha.
            bitmap.At(x, y) = 0xFF000000u | uint32_t(color.rgbRed) << 16 |
                              uint32_t(color.rgbGreen) << 8 | color.rgbBlue;
        }
    }
    return bitmap;
}

}  // namespace

uint8_t* CZelxDib::Create(int width, int height, int bitsPerPixel) {
    // The old picture goes and the fields are reset before the size is checked, so a refused size
    // or failed allocation leaves an empty bitmap of size 0 by 0, not the previous one.
    m_block.clear();
    m_block.shrink_to_fit();
    m_header = BITMAPINFOHEADER{};
    m_lineWidth = 0;
    m_paletteEntries = 0;
    const int bits = DibDepth(bitsPerPixel);
    // The line width is computed in int: keep width × bits well inside it.
    if (width <= 0 || height <= 0 || width > (std::numeric_limits<int>::max() - 31) / 24) {
        return nullptr;
    }
    const int lineWidth = DibLineWidth(width, bits);
    const uint64_t imageSize = uint64_t(lineWidth) * uint64_t(height);
    // The 2048 bytes held back leave room for the headers and the largest palette (14 + 40 + 1024
    // = 1078), so the file size that SaveBitmap writes still fits 32 bits.
    if (imageSize > std::numeric_limits<uint32_t>::max() - 2048) {
        return nullptr;
    }
    // One entry for each value a pixel can hold: 1 << 4 = 16 at 4 bits. At 24 bits the pixels
    // carry their own colour and there is no palette.
    const uint16_t entries = bits == 24 ? 0 : static_cast<uint16_t>(1u << bits);
    try {
        m_block.assign(kHeaderSize + entries * 4u + imageSize, 0);
    } catch (const std::bad_alloc&) {
        m_block.clear();
        return nullptr;
    }
    // The fields are set only once the memory is there. m_header and the copy at the start of the
    // block must agree, because the accessors read the first and a saved file contains the second.
    m_lineWidth = lineWidth;
    m_paletteEntries = entries;
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biBitCount = static_cast<uint16_t>(bits);
    m_header.biSizeImage = static_cast<uint32_t>(imageSize);
    WriteHeader(m_header, m_block.data());
    return m_block.data();
}

void CZelxDib::Clone(const CZelxDib& other) {
    if (!other.IsValid()) {
        Create(0, 0, 0);
        return;
    }
    // Create with the same size and depth sets the fields to match, after which the block can be
    // copied whole. When it fails, this bitmap stays empty.
    if (Create(other.GetWidth(), other.GetHeight(), other.GetBitsPerPixel()) != nullptr) {
        m_block = other.m_block;
    }
}

void CZelxDib::Clear(uint8_t value) {
    if (IsValid()) {
        // Runs to the end of the block, row padding included, and leaves the palette alone. At 4
        // bits a byte holds two pixels, so 0x33 gives both of them index 3.
        std::fill(GetBits(), m_block.data() + m_block.size(), value);
    }
}

bool CZelxDib::Draw(ZDC& dc, int x, int y) const {
    return Stretch(dc, x, y, GetWidth(), GetHeight());
}

bool CZelxDib::Stretch(ZDC& dc, int x, int y, int width, int height) const {
    if (!IsValid()) {
        return false;
    }
    // The whole picture is converted again on each call, so changes to palette or pixels show at
    // the next draw.
    const ZBitmap bitmap = ToBitmap(*this);
    dc.DrawBitmap(bitmap, {x, y, x + width, y + height}, {0, 0, bitmap.width, bitmap.height});
    return true;
}

void CZelxDib::BlendPalette(COLORREF color, int percent) {
    const int p = std::clamp(percent, 0, 100);
    for (int i = 0; i < m_paletteEntries; ++i) {
        const RGBQUAD entry = GetPaletteIndex(i);
        auto mix = [p](int toward, int from) {
            // Integer division rounds down: 25 percent from 100 toward 200 gives (200 * 25 + 100 *
            // 75) / 100 = 125. At 0 the entry keeps its value and at 100 it takes the new colour
            // exactly.
            return static_cast<uint8_t>((toward * p + from * (100 - p)) / 100);
        };
        SetPaletteIndex(i, RGBQUAD{mix(GetBValue(color), entry.rgbBlue),
                                   mix(GetGValue(color), entry.rgbGreen),
                                   mix(GetRValue(color), entry.rgbRed), entry.rgbReserved});
    }
}

void CZelxDib::SetGrayPalette() {
    if (m_paletteEntries < 2) {
        return;
    }
    for (int i = 0; i < m_paletteEntries; ++i) {
        // With 16 entries the step is 17, so entry 5 becomes 5 * 255 / 15 = 85 and entry 15
        // becomes 255.
        const auto level = static_cast<uint8_t>(i * 255 / (m_paletteEntries - 1));
        SetPaletteIndex(i, level, level, level);
    }
}

void CZelxDib::SetPaletteIndex(int index, uint8_t red, uint8_t green, uint8_t blue) {
    SetPaletteIndex(index, RGBQUAD{blue, green, red, 0});
}

void CZelxDib::SetPaletteIndex(int index, COLORREF color) {
    SetPaletteIndex(index, FromColor(color));
}

void CZelxDib::SetPaletteIndex(int index, RGBQUAD color) {
    if (!IsValid() || index < 0 || index >= m_paletteEntries) {
        return;
    }
    uint8_t* entry = Palette() + index * 4;
    entry[0] = color.rgbBlue;
    entry[1] = color.rgbGreen;
    entry[2] = color.rgbRed;
    entry[3] = color.rgbReserved;
}

CZelxDib::RGBQUAD CZelxDib::GetPaletteIndex(int index) const {
    if (!IsValid() || index < 0 || index >= m_paletteEntries) {
        return {};
    }
    const uint8_t* entry = Palette() + index * 4;
    return {entry[0], entry[1], entry[2], entry[3]};
}

// On a tie the lowest index wins, and an exact match ends the search early. The reserved byte does
// not count. Without a palette the result is 0.
int CZelxDib::GetNearestIndex(RGBQUAD color) const {
    int nearest = 0;
    long best = std::numeric_limits<long>::max();
    for (int i = 0; i < m_paletteEntries; ++i) {
        const RGBQUAD entry = GetPaletteIndex(i);
        const long db = long(entry.rgbBlue) - color.rgbBlue;
        const long dg = long(entry.rgbGreen) - color.rgbGreen;
        const long dr = long(entry.rgbRed) - color.rgbRed;
        const long distance = db * db + dg * dg + dr * dr;
        if (distance < best) {
            best = distance;
            nearest = i;
            if (distance == 0) {
                break;
            }
        }
    }
    return nearest;
}

bool CZelxDib::IsInside(int x, int y) const {
    return IsValid() && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
}

// Does not check y, so callers test IsInside first. In a picture 10 rows high, y = 0 (the top) is
// the last row of the block, number 9.
uint8_t* CZelxDib::Row(int y) {
    // Rows are stored bottom-up.
    return GetBits() + static_cast<size_t>(GetHeight() - y - 1) * m_lineWidth;
}

const uint8_t* CZelxDib::Row(int y) const {
    return GetBits() + static_cast<size_t>(GetHeight() - y - 1) * m_lineWidth;
}

int CZelxDib::GetPixelIndex(int x, int y) const {
    if (m_paletteEntries == 0 || !IsInside(x, y)) {
        return 0;
    }
    return ReadPackedIndex(Row(y), x, GetBitsPerPixel());
}

void CZelxDib::SetPixelIndex(int x, int y, int index) {
    if (m_paletteEntries != 0 && IsInside(x, y)) {
        WritePackedIndex(Row(y), x, GetBitsPerPixel(), index);
    }
}

CZelxDib::RGBQUAD CZelxDib::GetPixelColor(int x, int y) const {
    if (!IsInside(x, y)) {
        return {};
    }
    // The entry count tells the two layouts apart: zero means three bytes per pixel, otherwise the
    // pixel is an index packed into its row.
    if (m_paletteEntries != 0) {
        return GetPaletteIndex(GetPixelIndex(x, y));
    }
    const uint8_t* pixel = Row(y) + x * 3;
    return {pixel[0], pixel[1], pixel[2], 0};
}

void CZelxDib::SetPixelColor(int x, int y, RGBQUAD color) {
    if (!IsInside(x, y)) {
        return;
    }
    if (m_paletteEntries != 0) {
        SetPixelIndex(x, y, GetNearestIndex(color));
        return;
    }
    uint8_t* pixel = Row(y) + x * 3;
    pixel[0] = color.rgbBlue;
    pixel[1] = color.rgbGreen;
    pixel[2] = color.rgbRed;
}

void CZelxDib::SetPixelColor(int x, int y, COLORREF color) {
    SetPixelColor(x, y, FromColor(color));
}

// Pure red (255, 0, 0) gives lightness (255 * 240 + 255) / 510 = 120, saturation 240 and hue 0.
// The result puts hue in red, saturation in green and lightness in blue, the places HSLtoRGB reads
// them from.
CZelxDib::RGBQUAD CZelxDib::RGBtoHSL(RGBQUAD color) {
    const int r = color.rgbRed;
    const int g = color.rgbGreen;
    const int b = color.rgbBlue;
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int lightness = ((high + low) * kHslMax + kRgbMax) / (2 * kRgbMax);
    int hue = kUndefinedHue;
    int saturation = 0;
    if (high != low) {
        const int range = high - low;
        if (lightness <= kHslMax / 2) {
            saturation = (range * kHslMax + (high + low) / 2) / (high + low);
        } else {
            const int rest = 2 * kRgbMax - high - low;
            saturation = (range * kHslMax + rest / 2) / rest;
        }
        // Each value is how far a channel lies below the highest one, scaled to 0-40, a sixth of
        // the hue circle. The highest channel picks the base hue (red 0, green 80, blue 160) and
        // the difference of the other two moves it by up to 40 either way.
        const int dr = ((high - r) * (kHslMax / 6) + range / 2) / range;
        const int dg = ((high - g) * (kHslMax / 6) + range / 2) / range;
        const int db = ((high - b) * (kHslMax / 6) + range / 2) / range;
        if (r == high) {
            hue = db - dg;
        } else if (g == high) {
            hue = kHslMax / 3 + dr - db;
        } else {
            hue = 2 * kHslMax / 3 + dg - dr;
        }
        // Only reds leaning to blue come out negative: magenta (255, 0, 255) gives 0 - 40 = -40,
        // which becomes 200.
        if (hue < 0) {
            hue += kHslMax;
        }
        if (hue > kHslMax) {
            hue -= kHslMax;
        }
    }
    return {Channel(lightness), Channel(saturation), Channel(hue), 0};
}

CZelxDib::RGBQUAD CZelxDib::HSLtoRGB(RGBQUAD hsl) {
    const int hue = hsl.rgbRed;
    const int saturation = hsl.rgbGreen;
    const int lightness = hsl.rgbBlue;
    // Tested first because a grey's hue is just the placeholder from RGBtoHSL and must not tint
    // the result.
    if (saturation == 0) {
        const uint8_t level = Channel(lightness * kRgbMax / kHslMax);
        return {level, level, level, 0};
    }
    // The upper channel level; magic1 mirrors it around the lightness as the lower one. Lightness
    // 120 with saturation 240 gives 240 and 0, the full range.
    const int magic2 = lightness <= kHslMax / 2
                           ? (lightness * (kHslMax + saturation) + kHslMax / 2) / kHslMax
                           : lightness + saturation -
                                 (lightness * saturation + kHslMax / 2) / kHslMax;
    const int magic1 = 2 * lightness - magic2;
    auto channel = [&](int shift) {
        return Channel((HueToRgb(magic1, magic2, hue + shift) * kRgbMax + kHslMax / 2) /
                       kHslMax);
    };
    // Blue, green and red read the same curve a third of the circle apart, in the order of
    // RGBQUAD's fields.
    return {channel(-kHslMax / 3), channel(0), channel(kHslMax / 3), 0};
}

CZelxDib::RGBQUAD CZelxDib::RGBtoBGR(RGBQUAD color) {
    return {color.rgbRed, color.rgbGreen, color.rgbBlue, color.rgbReserved};
}

const uint8_t* CZelxDib::GetBits() const {
    return IsValid() ? m_block.data() + kHeaderSize + GetPaletteSize() : nullptr;
}

uint8_t* CZelxDib::GetBits() {
    return IsValid() ? m_block.data() + kHeaderSize + GetPaletteSize() : nullptr;
}

bool CZelxDib::SaveBitmap(const std::string& fileName) const {
    if (!IsValid()) {
        return false;
    }
    // The vector starts zeroed, so the header bytes not set below stay 0.
    std::vector<uint8_t> file(kFileHeaderSize + m_block.size());
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], static_cast<uint32_t>(m_block.size() + kFileHeaderSize));
    // Where the pixels start, counted from the start of the file: 14 + 40 + 1024 = 1078 for an
    // 8-bit picture.
    Put32(&file[10], static_cast<uint32_t>(kHeaderSize + GetPaletteSize() + kFileHeaderSize));
    std::copy(m_block.begin(), m_block.end(), file.begin() + kFileHeaderSize);
    return ReplaceFileContent(fileName, file.data(), static_cast<uint32_t>(file.size())) == 0;
}
