// PNG pictures from users' files. Any input either decodes into a picture whose every pixel can
// be read and drawn, or is refused with the picture left empty.
#include "console/ui/ZelPng.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/TestPng.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

namespace {

// Inputs declaring more pixels than this are skipped: decoding them is legitimate but only
// slow, which tells the fuzzer nothing.
constexpr uint64_t kMaxFuzzPixels = 1u << 20;

uint32_t Big32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    TestPng palette;
    palette.width = 3;
    palette.colorType = TestPng::kPalette;
    palette.bitDepth = 2;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.samples = {0, 1, 2};
    palette.transparencyAlpha = {0, 128};
    seeds.push_back(palette.Encode());
    TestPng rgba;
    rgba.width = 2;
    rgba.height = 3;
    rgba.colorType = TestPng::kRgba;
    rgba.interlaced = true;
    rgba.samples.assign(2 * 3 * 4, 100);
    seeds.push_back(rgba.Encode());
    TestPng gray;
    gray.width = 5;
    gray.colorType = TestPng::kGrayAlpha;
    gray.bitDepth = 16;
    gray.samples.assign(10, 0x1234);
    gray.hasBackground = true;
    gray.backgroundGray = 7;
    seeds.push_back(gray.Encode());
    TestPng rgb;
    rgb.width = 4;
    rgb.height = 2;
    rgb.bitDepth = 16;
    rgb.samples.assign(24, 0xABCD);
    rgb.hasTransparentColor = true;
    rgb.transparentRed = 0xABCD;
    seeds.push_back(rgb.Encode());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 24 && uint64_t(Big32(data + 16)) * Big32(data + 20) > kMaxFuzzPixels) {
        return 0;
    }
    CZelPng png;
    if (!png.ReadFromMemory(data, size)) {
        FUZZ_CHECK(png.IsEmpty());
        return 0;
    }
    FUZZ_CHECK(png.GetWidth() > 0 && png.GetHeight() > 0);
    for (int y = 0; y < png.GetHeight(); ++y) {
        for (int x = 0; x < png.GetWidth(); ++x) {
            png.GetPixelColor(x, y);
            png.AlphaGet(x, y);
        }
    }
    ZRecordingDC dc({0, 0, 64, 64});
    FUZZ_CHECK(png.Draw(dc, -3, -2, 40, 17));
    FUZZ_CHECK(png.Draw(dc, 1, 1));
    png.GrayScale();
    FUZZ_CHECK(png.GetBitsPerPixel() == 8);
    return 0;
}
