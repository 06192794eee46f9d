/*
 * Builds PNG files in memory with libpng, which hands its output to Append to collect in a string.
 * Encode sets the header and optional chunks, packs the samples into rows and writes them.
 * WithSize then can alter the size an encoded file announces without touching its pixel data.
 */
#include "tests/console/kit/TestPng.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>

namespace {

// The pointer is the string that Encode registered with png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Append stores bytes at once, so there is nothing to flush.
void Flush(png_structp) {}

// Writes the most significant byte first, as PNG requires: 258 becomes 0, 0, 1, 2. The four bytes
// must already exist in the string.
void PutBig32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace

// Grey and palette pixels both take one sample, which for a palette is the entry's index.
int TestPng::Channels() const {
    switch (colorType) {
        case kRgb:
            return 3;
        case kGrayAlpha:
            return 2;
        case kRgba:
            return 4;
        default:
            return 1;
    }
}

std::string TestPng::Encode() const {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where its structures are freed and the error
    // becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write the test PNG");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    // An incomplete last entry is dropped: 7 bytes give two colours.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) {
        colors.push_back({palette[i], palette[i + 1], palette[i + 2]});
    }
    if (!colors.empty()) {
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    }
    png_color_16 color{};
    // Palette alphas take precedence, so a transparent colour is ignored when both are given.
    if (!transparencyAlpha.empty()) {
        png_set_tRNS(png, info, transparencyAlpha.data(),
                     static_cast<int>(transparencyAlpha.size()), nullptr);
    } else if (hasTransparentColor) {
        color.red = transparentRed;
        color.green = transparentGreen;
        color.blue = transparentBlue;
        color.gray = transparentGray;
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_color_16 background{};
    if (hasBackground) {
        background.index = backgroundIndex;
        background.red = backgroundRed;
        background.green = backgroundGreen;
        background.blue = backgroundBlue;
        background.gray = backgroundGray;
        png_set_bKGD(png, info, &background);
    }
    // Writes the header and the chunks set above, which is why they have to be set first.
    png_write_info(png, info);
    const int channels = Channels();
    // Rows are rounded up to whole bytes: 5 grey pixels of 2 bits are 10 bits, so 2 bytes.
    const size_t rowBits = static_cast<size_t>(width) * channels * bitDepth;
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>((rowBits + 7) / 8));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * channels; ++x) {
            // at() throws when there are fewer samples than width × height × channels.
            const uint32_t sample = samples.at(static_cast<size_t>(y) * width * channels + x);
            if (bitDepth == 16) {
                rows[y][2 * x] = static_cast<png_byte>(sample >> 8);
                rows[y][2 * x + 1] = static_cast<png_byte>(sample);
            } else if (bitDepth == 8) {
                rows[y][x] = static_cast<png_byte>(sample);
            } else {
                const size_t bit = static_cast<size_t>(x) * bitDepth;
                // Packs from the high bits down: at depth 2, pixel 1 starts at bit 2 and is
                // shifted by 8 - 2 - 2 = 4, so sample 3 adds 0x30. A sample too large for the
                // depth would spill into its neighbour.
                rows[y][bit / 8] |= static_cast<png_byte>(sample << (8 - bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string TestPng::WithSize(std::string png, uint32_t width, uint32_t height) {
    // Signature (8), length (4), "IHDR" (4), then width and height; the CRC covers type and data.
    PutBig32(png, 16, width);
    PutBig32(png, 20, height);
    // The 17 bytes are the 4 of the type and the 13 of the header data, so the CRC follows at 12 +
    // 17 = 29.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    PutBig32(png, 29, static_cast<uint32_t>(crc));
    return png;
}
