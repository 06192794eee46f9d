/*
 * Decodes PNG data from a resource, memory or an open file into a bottom-up bitmap, and renders
 * that bitmap scaled with its transparency worked out. A load empties the picture, wraps the input
 * in a Source and runs a short-lived ZelPngDecoder, which pulls rows through libpng into its own
 * buffer and converts them once libpng's structures are gone. A failed decode leaves the picture
 * empty. For drawing, Draw asks Render for the visible rectangle, and Render takes its pixels from
 * GetPixelColor, where palette, alpha plane and global alpha meet.
 */
#include "console/ui/ZelPng.h"

#include "console/ui/DibPixels.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZResources.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

// A chunk larger than this (text, profiles) is refused rather than held in memory.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// ReadData's input: the open file when file is set, otherwise the size bytes at data. position
// never passes size, which the length check depends on. Neither memory nor file is owned here, so
// both must outlast the decode.
struct Source {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::FILE* file = nullptr;
};

struct ErrorText {
    char text[200] = "";
};

// Must deliver exactly length bytes or not return at all. png_error ends in OnError's jump, so
// after a short read libpng never goes on with a half-filled buffer.
void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->file) {
        if (std::fread(out, 1, length, source->file) != length) {
            png_error(png, "the file ends early");
        }
        return;
    }
    if (length > source->size - source->position) {
        png_error(png, "the data ends early");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Copies the message before jumping, because it may sit in a local buffer, as the pixel-count text
// in Read does; anything past 199 characters is cut. The jump lands at Read's setjmp, so libpng
// calls that can fail belong inside Read.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Mean of the two weighted by alpha out of 255, with 127 added to round to nearest. Colour 200
// over 192 at alpha 128 gives (25600 + 24384 + 127) / 255 = 196.
uint8_t Compose(uint8_t color, uint8_t background, uint8_t alpha) {
    return static_cast<uint8_t>((color * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

// Reads the PNG with libpng into the picture's form. The libpng calls run in Read, whose frame
// holds nothing with a destructor, so that libpng's error jump skips no clean-up; everything
// that allocates lives in the decoder object.
class ZelPngDecoder {
public:
    ZelPngDecoder(Source& source, CZelPng& picture) : m_source(source), m_picture(picture) {}

    // Read fills the members through libpng, then Convert builds the picture from those members
    // alone. The libpng structures are freed between the two, whether Read succeeded or not, so
    // nothing Convert uses may point into them. A failure without a libpng message is logged as
    // "not decodable".
    bool Decode() {
        ErrorText error;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        const bool read = info && Read(png, info);
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        if (!read || !Convert()) {
            DebugPrint("PNG picture refused: %s\r\n", error.text[0] ? error.text : "not decodable");
            m_picture.Clear();
            return false;
        }
        return true;
    }

private:
    bool Read(png_structp png, png_infop info) {
        // Gives 0 when first passed; a later png_error comes back here with 1 and Read gives up.
        // Whatever the vectors hold by then is released with the decoder.
        if (setjmp(png_jmpbuf(png))) {
            return false;
        }
        png_set_user_limits(png, CZelPng::kMaxSide, CZelPng::kMaxSide);
        png_set_chunk_malloc_max(png, kMaxChunkBytes);
        png_set_read_fn(png, &m_source, ReadData);
        png_read_info(png, info);

        m_width = png_get_image_width(png, info);
        m_height = png_get_image_height(png, info);
        // The side limit alone would let 16384 x 16384 through. Here 16384 x 1024, exactly
        // 16777216 pixels, still passes, and 16384 x 1025 is refused before any pixel buffer is
        // sized.
        if (uint64_t{m_width} * m_height > CZelPng::kMaxPixels) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "%u x %u pixels are more than the %llu a picture may have", m_width,
                          m_height, static_cast<unsigned long long>(CZelPng::kMaxPixels));
            png_error(png, text);
        }
        // Taken before the transformations below, since these values describe the file.
        // m_filePixelDepth is 32 for 8-bit RGBA and for 16-bit grey with alpha, the two forms
        // whose alpha Convert keeps; 16-bit RGBA gives 64. The palette is read ahead of the
        // background, which may be an index into it.
        m_colorType = png_get_color_type(png, info);
        m_fileDepth = png_get_bit_depth(png, info);
        m_filePixelDepth = m_fileDepth * png_get_channels(png, info);
        ReadPalette(png, info);
        ReadBackground(png, info);

        if (m_fileDepth == 16) {
            png_set_strip_16(png);
        }
        // 16-bit grey with alpha counts as 32-bit pixels and keeps its alpha, which Convert does
        // only for 24-bit colour, so the grey is spread over three channels. 8-bit grey with alpha
        // is composited instead.
        if (m_colorType == PNG_COLOR_TYPE_GRAY_ALPHA && m_filePixelDepth == 32) {
            png_set_gray_to_rgb(png);
        }
        // Gives 7 for an interlaced picture and 1 otherwise. The row size, type and depth must be
        // asked for after png_read_update_info, so that they describe the rows delivered and not
        // the file's.
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        m_rowBytes = png_get_rowbytes(png, info);
        m_outType = png_get_color_type(png, info);
        m_outDepth = png_get_bit_depth(png, info);
        if (m_rowBytes == 0 || m_width == 0 || m_height == 0) {
            png_error(png, "empty picture");
        }
        // Interlaced passes revisit rows, so they need the whole picture at once; otherwise the
        // buffer grows with the rows that really came.
        if (passes > 1) {
            m_image.assign(m_rowBytes * m_height, 0);
        }
        for (int pass = 0; pass < passes; ++pass) {
            for (uint32_t row = 0; row < m_height; ++row) {
                if (m_image.size() < (row + 1) * m_rowBytes) {
                    m_image.resize((row + 1) * m_rowBytes);
                }
                // Each pass must get the same row memory again, because libpng fills in that
                // pass's pixels and leaves the earlier ones standing.
                png_read_row(png, m_image.data() + row * m_rowBytes, nullptr);
            }
        }
        png_read_end(png, nullptr);
        return true;
    }

    // Copies what libpng hands out, since those pointers die with its structures before Convert
    // runs. Paletted files give a list of alphas, possibly shorter than the palette; grey and RGB
    // files give one colour that counts as transparent.
    void ReadPalette(png_structp png, png_infop info) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &palette, &count) && palette) {
            m_palette.assign(palette, palette + count);
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p transparent = nullptr;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, &transparent)) {
            if (m_colorType == PNG_COLOR_TYPE_PALETTE && alpha) {
                m_transAlpha.assign(alpha, alpha + alphaCount);
            } else if (transparent) {
                m_hasTransColor = true;
                m_transColor = *transparent;
            }
        }
    }

    // m_background stays grey 192 when there is no background chunk or its index lies outside the
    // palette.
    void ReadBackground(png_structp png, png_infop info) {
        png_color_16p background = nullptr;
        if (!png_get_bKGD(png, info, &background) || !background) {
            return;
        }
        m_hasBackground = true;
        if (m_colorType == PNG_COLOR_TYPE_PALETTE) {
            if (background->index < m_palette.size()) {
                const png_color& color = m_palette[background->index];
                m_background = {color.blue, color.green, color.red, 0};
            }
        } else if (m_colorType & PNG_COLOR_MASK_COLOR) {
            const int shift = m_fileDepth == 16 ? 8 : 0;
            m_background = {static_cast<uint8_t>(background->blue >> shift),
                            static_cast<uint8_t>(background->green >> shift),
                            static_cast<uint8_t>(background->red >> shift), 0};
        } else {
            const uint8_t gray = ScaleGray(background->gray);
            m_background = {gray, gray, gray, 0};
        }
    }

    // Spreads a sample of the file's depth over 0 to 255, capping it at the depth's top value. At
    // depth 4, 8 becomes 8 * 255 / 15 = 136.
    uint8_t ScaleGray(unsigned value) const {
        const unsigned top = (1u << m_fileDepth) - 1;
        return static_cast<uint8_t>(std::min(value, top) * 255u / top);
    }

    const uint8_t* Row(uint32_t fileRow) const { return m_image.data() + fileRow * m_rowBytes; }

    // Palette and plain grey keep their indices, grey with alpha becomes composited 8-bit grey,
    // and the rest becomes 24-bit colour. The size check comes first because the loops read rows
    // through raw pointers. File rows run top-down, so file row y lands in bitmap row height - 1 -
    // y.
    bool Convert() {
        if (m_image.size() < m_rowBytes * m_height) {
            return false;
        }
        const int width = static_cast<int>(m_width);
        const int height = static_cast<int>(m_height);
        const bool keepsAlpha = m_filePixelDepth == 32;
        if (m_outType == PNG_COLOR_TYPE_PALETTE || m_outType == PNG_COLOR_TYPE_GRAY) {
            return ConvertIndexed(width, height);
        }
        if (m_outType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (!m_picture.Create(width, height, 8))
                return false;
            m_picture.SetGrayPalette();
            const uint8_t background = m_background.red;
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = Row(static_cast<uint32_t>(y));
                for (int x = 0; x < width; ++x) {
                    m_picture.SetPixelIndex(x, height - 1 - y,
                                            Compose(row[2 * x], background, row[2 * x + 1]));
                }
            }
            return true;
        }
        if (!m_picture.Create(width, height, 24))
            return false;
        const bool alpha = (m_outType & PNG_COLOR_MASK_ALPHA) != 0;
        const int channels = alpha ? 4 : 3;
        // Both steps must follow Create, which sets the size the plane needs and resets the
        // background.
        if (alpha && keepsAlpha) {
            m_picture.AlphaCreate();
            m_picture.m_background = m_background;
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = Row(static_cast<uint32_t>(y));
            uint8_t* out = m_picture.m_pixels.data() + m_picture.RowOffset(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const uint8_t* pixel = row + channels * x;
                uint8_t red = pixel[0];
                uint8_t green = pixel[1];
                uint8_t blue = pixel[2];
                if (alpha && keepsAlpha) {
                    m_picture.m_alpha[static_cast<size_t>(height - 1 - y) * width + x] = pixel[3];
                } else if (alpha) {
                    red = Compose(red, m_background.red, pixel[3]);
                    green = Compose(green, m_background.green, pixel[3]);
                    blue = Compose(blue, m_background.blue, pixel[3]);
                } else if (m_hasTransColor && IsTransColor(red, green, blue)) {
                    red = m_background.red;
                    green = m_background.green;
                    blue = m_background.blue;
                }
                out[3 * x] = blue;
                out[3 * x + 1] = green;
                out[3 * x + 2] = red;
            }
        }
        return true;
    }

    // The transparent colour is held at the file's depth while the pixels are already 8-bit, so a
    // 16-bit value drops its low byte first: 0x1234 is compared as 0x12.
    bool IsTransColor(uint8_t red, uint8_t green, uint8_t blue) const {
        const int shift = m_fileDepth == 16 ? 8 : 0;
        return red == (m_transColor.red >> shift) && green == (m_transColor.green >> shift) &&
               blue == (m_transColor.blue >> shift);
    }

    bool ConvertIndexed(int width, int height) {
        const int depth = m_outDepth;
        if (!m_picture.Create(width, height, depth))
            return false;
        const bool palette = m_outType == PNG_COLOR_TYPE_PALETTE;
        if (palette) {
            std::vector<CZelPng::RGBQUAD> colors;
            for (const png_color& color : m_palette) {
                colors.push_back({color.blue, color.green, color.red, 0});
            }
            m_picture.SetPalette(colors);
        } else if (depth == 2) {
            // Create turns depth 2 into a 16-entry palette, where SetGrayPalette would step by 17
            // and show index 3 as 51. Indices 0 to 3 get 0, 85, 170 and 255 instead.
            for (int i = 0; i < 4; ++i) {
                const auto gray = static_cast<uint8_t>(i * 85);
                m_picture.SetPaletteColor(i, gray, gray, gray);
            }
        } else {
            m_picture.SetGrayPalette();
        }
        // A grey matching the transparency value shows the background's grey instead.
        int transparentGray = -1;
        int backgroundLevel = 0;
        if (!palette && m_hasTransColor) {
            transparentGray = m_transColor.gray >> (m_fileDepth == 16 ? 8 : 0);
            const int top = (1 << depth) - 1;
            // Rounds the background to the nearest level the depth has: 192 at depth 2 gives (192
            // * 3 + 127) / 255 = 2, shown as 170.
            backgroundLevel = (m_background.red * top + 127) / 255;
        }
        const int mask = (1 << depth) - 1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = Row(static_cast<uint32_t>(y));
            for (int x = 0; x < width; ++x) {
                const int bit = x * depth;
                // Pixels are packed from the high bits down. At depth 2, x = 5 starts at bit 10,
                // so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                int index = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
                if (index == transparentGray) {
                    index = backgroundLevel;
                }
                m_picture.SetPixelIndex(x, height - 1 - y, index);
            }
        }
        if (palette && !m_transAlpha.empty()) {
            ApplyPaletteTransparency();
        }
        return true;
    }

    void ApplyPaletteTransparency() {
        const size_t count = std::min(m_transAlpha.size(), m_picture.m_palette.size());
        for (size_t i = 0; i < count; ++i) {
            CZelPng::RGBQUAD& entry = m_picture.m_palette[i];
            const uint8_t alpha = m_transAlpha[i];
            entry = {Compose(entry.blue, m_background.blue, alpha),
                     Compose(entry.green, m_background.green, alpha),
                     Compose(entry.red, m_background.red, alpha), alpha};
        }
        if (m_transAlpha.size() == 1 && m_transAlpha[0] == 0) {
            m_picture.m_transparentIndex = 0;
            return;
        }
        m_picture.m_paletteAlpha = true;
        // PNG treats entries past the transparency list as opaque. SetPalette left their alpha at
        // 0, which would hide them now that palette alpha is on.
        for (size_t i = count; i < m_picture.m_palette.size(); ++i) {
            m_picture.m_palette[i].alpha = 255;
        }
    }

    Source& m_source;
    CZelPng& m_picture;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_colorType = 0;
    int m_fileDepth = 0;
    int m_filePixelDepth = 0;
    int m_outType = 0;
    int m_outDepth = 0;
    size_t m_rowBytes = 0;
    std::vector<uint8_t> m_image;
    std::vector<png_color> m_palette;
    std::vector<uint8_t> m_transAlpha;
    bool m_hasTransColor = false;
    png_color_16 m_transColor{};
    bool m_hasBackground = false;
    CZelPng::RGBQUAD m_background{192, 192, 192, 0};
};

ZImageList CZelPng::LoadStrip(int id, int width, int height) {
    CZelPng png;
    if (!png.LoadResource(id)) {
        return ZImageList(width, height);
    }
    return ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), width, height,
                                 RGB(255, 0, 255));
}

bool CZelPng::LoadResource(int id) {
    const std::string png = ZResources::Instance().GetPicture(id);
    if (png.empty()) {
        DebugPrint("Unable to load resource.\r\n");
        Clear();
        return false;
    }
    return ReadFromMemory(png.data(), png.size());
}

// Null data counts as zero bytes, so the first read fails in ReadData and the call ends like that
// of a bad PNG.
bool CZelPng::ReadFromMemory(const void* data, size_t size) {
    Clear();
    Source source;
    source.data = static_cast<const uint8_t*>(data);
    source.size = data ? size : 0;
    return ZelPngDecoder(source, *this).Decode();
}

bool CZelPng::ReadFromFile(std::FILE* file) {
    Clear();
    if (!file) {
        return false;
    }
    Source source;
    source.file = file;
    return ZelPngDecoder(source, *this).Decode();
}

// Assigning a fresh object resets every member except the enabled flag. Create and the loaders
// pass through here, so a global alpha set before them is back at 255 afterwards.
void CZelPng::Clear() {
    const bool enabled = m_enabled;
    *this = CZelPng();
    m_enabled = enabled;
}

// Clears first, so a refused size leaves an empty picture. The palette gets its full 2, 16 or 256
// entries however few colours the file has, which lets GetPixelColor look up a pixel's index
// unchecked; at 24 bits it is empty.
bool CZelPng::Create(int width, int height, int bits) {
    Clear();
    if (width <= 0 || height <= 0 || width > static_cast<int>(kMaxSide) ||
        height > static_cast<int>(kMaxSide)) {
        return false;
    }
    m_bits = DibDepth(bits);
    m_width = width;
    m_height = height;
    m_stride = DibLineWidth(width, m_bits);
    m_pixels.assign(static_cast<size_t>(m_stride) * height, 0);
    m_palette.assign(m_bits == 24 ? 0 : (1u << m_bits), RGBQUAD{});
    return true;
}

void CZelPng::SetPalette(const std::vector<RGBQUAD>& colors) {
    std::copy_n(colors.begin(), std::min(colors.size(), m_palette.size()), m_palette.begin());
}

// The step is 255 for 2 entries, 17 for 16 and 1 for 256, so the last entry is white each time.
// The early return also keeps the division from meeting zero.
void CZelPng::SetGrayPalette() {
    const size_t count = m_palette.size();
    if (count < 2)
        return;
    for (size_t i = 0; i < count; ++i) {
        const auto gray = static_cast<uint8_t>(i * (255 / (count - 1)));
        m_palette[i] = {gray, gray, gray, 0};
    }
}

void CZelPng::SetPaletteColor(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (index >= 0 && static_cast<size_t>(index) < m_palette.size()) {
        m_palette[index] = {blue, green, red, alpha};
    }
}

CZelPng::RGBQUAD CZelPng::GetPaletteColor(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_palette.size() ? m_palette[index]
                                                                       : RGBQUAD{};
}

bool CZelPng::IsInside(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

int CZelPng::GetPixelIndex(int x, int y) const {
    if (!IsInside(x, y) || m_bits == 24) {
        return m_transparentIndex >= 0 && !IsInside(x, y) ? m_transparentIndex : 0;
    }
    return ReadPackedIndex(m_pixels.data() + RowOffset(y), x, m_bits);
}

void CZelPng::SetPixelIndex(int x, int y, int index) {
    WritePackedIndex(m_pixels.data() + RowOffset(y), x, m_bits, index);
}

// The alphas multiply, each out of 255: plane 128 with global alpha 128 gives 64, and a palette
// alpha of 128 brings that to 32. The transparent index is applied last and by colour, so another
// entry with the same red, green and blue turns transparent too.
CZelPng::RGBQUAD CZelPng::GetPixelColor(int x, int y) const {
    if (!IsInside(x, y)) {
        return {};
    }
    RGBQUAD color;
    uint8_t alpha = m_alpha.empty() ? 255 : m_alpha[static_cast<size_t>(y) * m_width + x];
    alpha = static_cast<uint8_t>(alpha * m_globalAlpha / 255);
    if (m_bits == 24) {
        const uint8_t* pixel = m_pixels.data() + RowOffset(y) + 3 * x;
        color = {pixel[0], pixel[1], pixel[2], alpha};
    } else {
        color = m_palette[GetPixelIndex(x, y)];
        if (m_paletteAlpha) {
            alpha = static_cast<uint8_t>(color.alpha * alpha / 255);
        }
        color.alpha = alpha;
    }
    if (m_transparentIndex >= 0 && m_bits != 24) {
        const RGBQUAD trans = GetTransColor();
        if (color.red == trans.red && color.green == trans.green && color.blue == trans.blue) {
            color.alpha = 0;
        }
    }
    return color;
}

CZelPng::RGBQUAD CZelPng::GetTransColor() const {
    if (m_bits < 24 && m_transparentIndex >= 0) {
        return GetPaletteColor(m_transparentIndex);
    }
    return m_background;
}

uint8_t CZelPng::AlphaGet(int x, int y) const {
    return !m_alpha.empty() && IsInside(x, y) ? m_alpha[static_cast<size_t>(y) * m_width + x] : 0;
}

void CZelPng::AlphaSet(int x, int y, uint8_t value) {
    if (!m_alpha.empty() && IsInside(x, y)) {
        m_alpha[static_cast<size_t>(y) * m_width + x] = value;
    }
}

void CZelPng::AlphaCreate() {
    m_alpha.assign(static_cast<size_t>(m_width) * m_height, 0);
}

bool CZelPng::AlphaCopy(const CZelPng& other) {
    if (other.m_alpha.empty() || other.m_width != m_width || other.m_height != m_height) {
        return false;
    }
    m_alpha = other.m_alpha;
    return true;
}

// The class declares its copy operations and so gets no implicit move: the assignment copies, and
// Clear is what empties the other picture. Without the self test that Clear would wipe this one.
void CZelPng::Transfer(CZelPng& other) {
    if (&other == this)
        return;
    *this = std::move(other);
    other.Clear();
}

// The result is built in a second picture because the old pixels are read until the loop ends. Red
// 200, green 100, blue 50 gives (6000 + 5900 + 550) / 100 = 124. That picture starts from
// defaults, hence the settings carried over after the loop.
void CZelPng::GrayScale() {
    if (IsEmpty())
        return;
    CZelPng gray;
    gray.Create(m_width, m_height, 8);
    gray.SetGrayPalette();
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            RGBQUAD color = m_bits == 24 ? RGBQUAD{} : m_palette[GetPixelIndex(x, y)];
            if (m_bits == 24) {
                const uint8_t* pixel = m_pixels.data() + RowOffset(y) + 3 * x;
                color = {pixel[0], pixel[1], pixel[2], 0};
            }
            gray.SetPixelIndex(x, y, (30 * color.red + 59 * color.green + 11 * color.blue) / 100);
        }
    }
    gray.m_alpha = std::move(m_alpha);
    gray.m_globalAlpha = m_globalAlpha;
    gray.m_background = m_background;
    gray.m_enabled = m_enabled;
    *this = std::move(gray);
}

ZBitmap CZelPng::Render(int width, int height) const {
    return Render(width, height, {0, 0, width, height});
}

ZBitmap CZelPng::Render(int width, int height, const ZRect& part) const {
    if (IsEmpty() || width <= 0 || height <= 0 || part.IsEmpty()) {
        return {};
    }
    ZBitmap bitmap(part.Width(), part.Height());
    for (int row = part.top; row < part.bottom; ++row) {
        // Rows scale rounding up, columns rounding down, as the pictures were always drawn.
        int fromTop = row;
        // With 4 source rows drawn 8 high, row 1 reads (4 + 7) / 8 = 1, but row 7 reads (28 + 7) /
        // 8 = 4, one past the end, which is why the result is capped below.
        if (height != m_height) {
            fromTop =
                static_cast<int>((static_cast<int64_t>(row) * m_height + height - 1) / height);
        }
        fromTop = std::min(fromTop, m_height - 1);
        const int y = m_height - 1 - fromTop;
        for (int column = part.left; column < part.right; ++column) {
            const int x = width == m_width
                              ? column
                              : static_cast<int>(static_cast<int64_t>(column) * m_width / width);
            const RGBQUAD color = GetPixelColor(x, y);
            bitmap.At(column - part.left, row - part.top) =
                static_cast<uint32_t>(color.alpha) << 24 | static_cast<uint32_t>(color.red) << 16 |
                static_cast<uint32_t>(color.green) << 8 | color.blue;
        }
    }
    return bitmap;
}

// A drawing clipped away entirely still returns true. Render takes the visible rectangle relative
// to the drawing's corner: drawn at x = 10 with the clip starting at 30, the part begins at column
// 20.
bool CZelPng::Draw(ZDC& dc, int x, int y, int width, int height) const {
    if (IsEmpty() || !m_enabled || width == 0 || height == 0) {
        return false;
    }
    width = width < 0 ? m_width : width;
    height = height < 0 ? m_height : height;
    const ZRect target{x, y, x + width, y + height};
    const ZRect clip = dc.GetClipBox();
    const ZRect visible{std::max(target.left, clip.left), std::max(target.top, clip.top),
                        std::min(target.right, clip.right), std::min(target.bottom, clip.bottom)};
    if (visible.IsEmpty()) {
        return true;
    }
    // Only the visible part is worked out: a picture cut to its clip costs what is seen.
    const ZBitmap part = Render(
        width, height, {visible.left - x, visible.top - y, visible.right - x, visible.bottom - y});
    dc.DrawBitmap(part, visible, {0, 0, part.width, part.height}, 255);
    return true;
}
