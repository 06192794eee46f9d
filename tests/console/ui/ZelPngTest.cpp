// Decoding PNG pictures into the console's bitmap form, drawing them blended and scaled, and
// refusing files that are no good without a crash or a half-filled picture.
#include "console/ui/ZelPng.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestPng.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Quad = CZelPng::RGBQUAD;

// Expected value of a blend, rounded to the nearest integer by the added 127. Alpha 255 gives the
// colour and alpha 0 the background; 200 over 192 at alpha 128 is (25600 + 24384 + 127) / 255 =
// 196.
uint8_t Compose(int color, int background, int alpha) {
    return static_cast<uint8_t>((color * alpha + background * (255 - alpha) + 127) / 255);
}

// The colour at a picture position counted from the top, as drawing sees it.
Quad At(const CZelPng& png, int x, int yFromTop) {
    // GetPixelColor counts rows from the bottom, so in a picture two rows high the top row is row
    // 1.
    return png.GetPixelColor(x, png.GetHeight() - 1 - yFromTop);
}

// Encodes the description and reads it back from memory. A failed read is recorded by EXPECT_TRUE
// without stopping the test, and the picture is returned all the same, so later checks may fail as
// a consequence.
CZelPng Decode(const TestPng& file) {
    const std::string bytes = file.Encode();
    CZelPng png;
    EXPECT_TRUE(png.ReadFromMemory(bytes.data(), bytes.size()));
    return png;
}

// One row of four pixels, each using its own palette entry: red, green, blue and (10, 20, 30). The
// transparency list gives the alpha of the first entries and may be shorter than the palette;
// entries it does not reach are opaque.
TestPng Palette4(std::vector<uint8_t> transparency = {}) {
    TestPng file;
    file.width = 4;
    file.colorType = TestPng::kPalette;
    file.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    file.samples = {0, 1, 2, 3};
    file.transparencyAlpha = std::move(transparency);
    return file;
}

// Draws the picture at (1, 1) onto a 12 × 12 image of the background colour.
QImage DrawOnto(const CZelPng& png, QRgb background, int width = -1, int height = -1) {
    OffscreenApplication::Get();
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(background);
    ZQtDC dc(&image);
    png.Draw(dc, 1, 1, width, height);
    return image;
}

// A difference of 1 is allowed for each channel, because drawing may round a blend differently
// from Compose.
void ExpectNear(QRgb actual, int red, int green, int blue, const char* label) {
    EXPECT_NEAR(qRed(actual), red, 1) << label;
    EXPECT_NEAR(qGreen(actual), green, 1) << label;
    EXPECT_NEAR(qBlue(actual), blue, 1) << label;
}

}  // namespace

TEST(ZelPngTest, PaletteWithoutTransparencyDrawsOpaque) {
    const CZelPng png = Decode(Palette4());
    EXPECT_EQ(png.GetBitsPerPixel(), 8);
    // The count is that of a full 8-bit palette, although the file defines four entries.
    EXPECT_EQ(png.GetColorCount(), 256);
    EXPECT_EQ(png.GetTransparentIndex(), -1);
    EXPECT_FALSE(png.HasPaletteAlpha());
    // Quad lists blue, green, red, alpha, so the file's red (255, 0, 0) reads as {0, 0, 255, 255}.
    EXPECT_EQ(At(png, 0, 0), (Quad{0, 0, 255, 255}));
    EXPECT_EQ(At(png, 3, 0), (Quad{30, 20, 10, 255}));
    const QImage image = DrawOnto(png, qRgb(9, 9, 9));
    // The picture starts at (1, 1), so image pixel (1, 1) is picture pixel (0, 0) and (3, 1) is
    // picture pixel (2, 0). The mask drops the unused top byte of the RGB32 pixel.
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(3, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(5, 1) & 0xFFFFFF, 0x090909u);  // beside the picture
}

TEST(ZelPngTest, OneTransparencyEntryOfAlphaZeroMakesIndexZeroTransparent) {
    const CZelPng png = Decode(Palette4({0}));
    EXPECT_EQ(png.GetTransparentIndex(), 0);
    EXPECT_FALSE(png.HasPaletteAlpha());
    const QImage image = DrawOnto(png, qRgb(9, 9, 9));
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0x090909u);  // index 0 shows the background
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, 0x00FF00u);
}

TEST(ZelPngTest, OtherTransparencyDataSwitchesPaletteAlphaOn) {
    // The first list has a single entry that is not 0; the second starts with 0 but has more
    // entries. Neither is the one-entry, alpha-zero form that yields a transparent index.
    for (const auto& alphas : {std::vector<uint8_t>{128}, std::vector<uint8_t>{0, 64, 200}}) {
        const CZelPng png = Decode(Palette4(alphas));
        EXPECT_EQ(png.GetTransparentIndex(), -1);
        EXPECT_TRUE(png.HasPaletteAlpha());
        // Entries with an alpha were composited onto grey 192 while decoding; the rest keep 255.
        const int first = alphas[0];
        // For alpha 128, entry 0 (red) becomes 96, 96, 224 in blue, green, red order, and the
        // alpha itself stays in the entry.
        EXPECT_EQ(png.GetPaletteColor(0),
                  (Quad{Compose(0, 192, first), Compose(0, 192, first), Compose(255, 192, first),
                        static_cast<uint8_t>(first)}));
        // Both lists are shorter than four entries, so entry 3 has to come out as 255.
        EXPECT_EQ(png.GetPaletteColor(3).alpha, alphas.size() > 3 ? alphas[3] : 255);
        const QImage image = DrawOnto(png, qRgb(0, 0, 0));
        // The alpha counts twice: once in the decoded entry and again when drawing. With alpha
        // 128, red goes from 255 to 224 over grey 192, then to 112 over black.
        ExpectNear(image.pixel(1, 1), Compose(Compose(255, 192, first), 0, first),
                   Compose(Compose(0, 192, first), 0, first),
                   Compose(Compose(0, 192, first), 0, first), "entry 0 over black");
    }
}

TEST(ZelPngTest, GreyDepths) {
    const struct {
        int depth;
        std::vector<uint32_t> samples;
        int bits;
        std::vector<uint8_t> greys;
    } cases[] = {
        {1, {0, 1}, 1, {0, 255}},
        {2, {0, 1, 2, 3}, 4, {0, 85, 170, 255}},
        {4, {0, 5, 15}, 4, {0, 85, 255}},
        {8, {0, 77, 255}, 8, {0, 77, 255}},
        {16, {0, 0x8000, 0xFFFF}, 8, {0, 128, 255}},
    };
    // Samples are stretched to the range 0 to 255: a 2-bit 1 becomes 85, as does a 4-bit 5.
    // Two-bit files are stored with 4 bits a pixel and 16-bit files with 8, which is why the bits
    // column differs from the depth.
    for (const auto& row : cases) {
        TestPng file;
        file.colorType = TestPng::kGray;
        file.bitDepth = row.depth;
        file.width = static_cast<int>(row.samples.size());
        file.samples = row.samples;
        const CZelPng png = Decode(file);
        EXPECT_EQ(png.GetBitsPerPixel(), row.bits) << row.depth;
        for (size_t x = 0; x < row.greys.size(); ++x) {
            const Quad color = At(png, static_cast<int>(x), 0);
            EXPECT_EQ(color.red, row.greys[x]) << row.depth << " x=" << x;
            EXPECT_EQ(color.blue, row.greys[x]);
            EXPECT_EQ(color.alpha, 255);
        }
    }
}

TEST(ZelPngTest, PicturesWithoutThirtyTwoBitPixelsAreCompositedOntoTheirBackground) {
    // Grey with 8-bit alpha: onto the file's background grey, else grey 192.
    for (const bool background : {false, true}) {
        TestPng file;
        file.colorType = TestPng::kGrayAlpha;
        file.width = 2;
        // Samples are pairs of grey and alpha: a half-covered 200, then a fully transparent 10.
        file.samples = {200, 128, 10, 0};
        file.hasBackground = background;
        file.backgroundGray = 50;
        const CZelPng png = Decode(file);
        const int ground = background ? 50 : 192;
        EXPECT_FALSE(png.HasAlpha());
        EXPECT_EQ(png.GetBitsPerPixel(), 8);
        // Grey 200 at alpha 128 gives 125 over the file's 50 and 196 over 192. The second pixel
        // has alpha 0, so its own grey 10 must leave no trace.
        EXPECT_EQ(At(png, 0, 0).red, Compose(200, ground, 128));
        EXPECT_EQ(At(png, 1, 0).red, ground);
    }
    // RGBA with 16-bit samples is 64 bits a pixel: composited, read as RGB.
    TestPng wide;
    wide.colorType = TestPng::kRgba;
    wide.bitDepth = 16;
    // The 16-bit alpha 0x8080 is 128 in 8 bits, the value used in the expected blend.
    wide.samples = {0xFFFF, 0, 0, 0x8080};
    wide.hasBackground = true;
    wide.backgroundRed = 0;
    wide.backgroundGreen = 0;
    wide.backgroundBlue = 0xFFFF;
    const CZelPng png = Decode(wide);
    EXPECT_EQ(png.GetBitsPerPixel(), 24);
    EXPECT_FALSE(png.HasAlpha());
    // Half red over the file's blue background gives blue 127 and red 128, and the result is
    // opaque because no alpha is kept.
    EXPECT_EQ(At(png, 0, 0), (Quad{Compose(0, 255, 128), 0, Compose(255, 0, 128), 255}));
}

TEST(ZelPngTest, RgbAtEightAndSixteenBits) {
    for (const int depth : {8, 16}) {
        TestPng file;
        file.width = 2;
        file.bitDepth = depth;
        const uint32_t top = depth == 16 ? 0xFFFF : 0xFF;
        // Half of the top value is 127 at 8 bits and 0x7FFF at 16 bits; both must read as green
        // 127, so one set of expectations serves both depths.
        file.samples = {top, 0, 0, 0, top / 2, top};
        const CZelPng png = Decode(file);
        EXPECT_EQ(png.GetBitsPerPixel(), 24);
        EXPECT_EQ(At(png, 0, 0), (Quad{0, 0, 255, 255}));
        EXPECT_EQ(At(png, 1, 0), (Quad{255, 127, 0, 255}));
    }
    // A transparent colour shows the background colour instead.
    TestPng keyed;
    keyed.width = 2;
    keyed.samples = {1, 2, 3, 4, 5, 6};
    keyed.hasTransparentColor = true;
    keyed.transparentRed = 1;
    keyed.transparentGreen = 2;
    keyed.transparentBlue = 3;
    const CZelPng png = Decode(keyed);
    // The first pixel matches the transparent colour (1, 2, 3). The file names no background, so
    // grey 192 takes its place and the pixel turns opaque.
    EXPECT_EQ(At(png, 0, 0), (Quad{192, 192, 192, 255}));
    EXPECT_EQ(At(png, 1, 0), (Quad{6, 5, 4, 255}));
}

TEST(ZelPngTest, AlphaPicturesKeepTheirAlphaAndBlendWhenDrawn) {
    TestPng rgba;
    rgba.colorType = TestPng::kRgba;
    rgba.width = 2;
    rgba.height = 2;
    // Four pixels from the top left: opaque red, green at 128, blue at 0, and (40, 80, 120) at 64.
    rgba.samples = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 40, 80, 120, 64};
    rgba.hasBackground = true;
    rgba.backgroundRed = 1;
    rgba.backgroundGreen = 2;
    rgba.backgroundBlue = 3;
    const CZelPng png = Decode(rgba);
    EXPECT_TRUE(png.HasAlpha());
    EXPECT_EQ(png.GetBitsPerPixel(), 24);
    // The file's background is reported but not mixed into the pixels, since this picture keeps
    // its alpha.
    EXPECT_EQ(png.GetBackground(), (Quad{3, 2, 1, 0}));
    // (1, 1) is therefore the top right pixel, the half-covered green, and (0, 0) below is the
    // bottom left one, the transparent blue. A position outside the picture, such as (5, 5), reads
    // as 0.
    EXPECT_EQ(png.AlphaGet(1, 1), 128);  // bitmap rows count from the bottom
    EXPECT_EQ(png.AlphaGet(0, 0), 0);
    EXPECT_EQ(png.AlphaGet(5, 5), 0);
    const QImage image = DrawOnto(png, qRgb(100, 100, 100));
    ExpectNear(image.pixel(1, 1), 255, 0, 0, "opaque");
    // Green at alpha 128 over grey 100 comes to about (50, 178, 50).
    ExpectNear(image.pixel(2, 1), Compose(0, 100, 128), Compose(255, 100, 128),
               Compose(0, 100, 128), "half");
    ExpectNear(image.pixel(1, 2), 100, 100, 100, "transparent");
    ExpectNear(image.pixel(2, 2), Compose(40, 100, 64), Compose(80, 100, 64), Compose(120, 100, 64),
               "quarter");

    TestPng grayAlpha;
    grayAlpha.colorType = TestPng::kGrayAlpha;
    grayAlpha.bitDepth = 16;
    // Grey and alpha of 16 bits each make 32 bits a pixel, so the alpha survives here, unlike with
    // 8-bit grey and alpha. 0x6464 reads as 100 and 0x8000 as 128.
    grayAlpha.samples = {0x6464, 0x8000};
    const CZelPng gray = Decode(grayAlpha);
    EXPECT_TRUE(gray.HasAlpha());
    EXPECT_EQ(At(gray, 0, 0), (Quad{100, 100, 100, 128}));
}

TEST(ZelPngTest, InterlacedFilesDecodeAsTheirPlainForm) {
    TestPng file;
    // The width is not a multiple of 8 and the height is below 8, so the interlacing passes, which
    // work on 8 × 8 blocks, meet incomplete blocks at both edges.
    file.width = 9;
    file.height = 7;
    for (int i = 0; i < 9 * 7; ++i) {
        // Blue is the pixel's running number, so no two pixels are alike and a misplaced one shows
        // up.
        file.samples.insert(file.samples.end(), {uint32_t(i * 3), uint32_t(255 - i), uint32_t(i)});
    }
    const CZelPng plain = Decode(file);
    // Nothing but the interlacing changes between the two encodings, so any difference comes from
    // how the passes are put together.
    file.interlaced = true;
    const CZelPng interlaced = Decode(file);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(At(interlaced, x, y), At(plain, x, y)) << x << "," << y;
        }
    }
    // Guards against both forms being wrong in the same way: pixel (4, 2) is number 2 * 9 + 4 =
    // 22, hence blue 22, green 255 - 22 = 233 and red 3 * 22 = 66.
    EXPECT_EQ(At(plain, 4, 2), (Quad{22, 233, 66, 255}));
}

TEST(ZelPngTest, ScalesNearestNeighbour) {
    TestPng file;
    file.width = 2;
    file.height = 2;
    file.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const CZelPng png = Decode(file);
    const QImage natural = DrawOnto(png, qRgb(0, 0, 0), -1, -1);
    // The natural size is 2 × 2 from (1, 1), so (2, 2) is the white last pixel and (3, 3) is
    // already outside.
    EXPECT_EQ(natural.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(natural.pixel(3, 3) & 0xFFFFFF, 0u);
    const ZBitmap scaled = png.Render(4, 4);
    // Columns round down; rows round up from the top.
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    // Target column 1 falls on source column 0.5 and takes 0, while target row 1 falls on source
    // row 0.5 and takes 1. Row 3 would round up to 2 and stays at 1, the last source row. So the
    // top source row fills a single target row and the bottom one three.
    const uint32_t expected[4][4] = {{red, red, green, green},
                                     {blue, blue, white, white},
                                     {blue, blue, white, white},
                                     {blue, blue, white, white}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(scaled.At(x, y), expected[y][x]) << x << "," << y;
    const QImage large = DrawOnto(png, qRgb(0, 0, 0), 4, 4);
    EXPECT_EQ(large.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(large.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ZelPngTest, DrawingIsCutToTheClipBoxAndRefusedWhenNothingCanBeDrawn) {
    TestPng file;
    file.width = 10;
    file.height = 10;
    file.samples.assign(300, 255);
    const CZelPng png = Decode(file);
    // Drawn at (2, 1), the 10 × 10 picture has 6 - 2 = 4 columns and 4 - 1 = 3 rows inside this
    // box, and that is the size of the bitmap the recorded call must show.
    ZRecordingDC dc({0, 0, 6, 4});
    EXPECT_TRUE(png.Draw(dc, 2, 1));
    EXPECT_EQ(dc.Calls().back(), "DrawBitmap(4x3,2,1,6,4,0,0,4,3,255)");
    // A width of 0 is refused, whereas -1 stands for the natural size.
    EXPECT_FALSE(png.Draw(dc, 0, 0, 0, 5));
    // The copy is disabled, so the refusal comes from its own flag: the same picture was drawn on
    // this context just before.
    CZelPng disabled = png;
    disabled.SetEnabled(false);
    EXPECT_FALSE(disabled.Draw(dc, 0, 0));
    EXPECT_FALSE(CZelPng().Draw(dc, 0, 0));
}

TEST(ZelPngTest, BadFilesAreRefusedAndLeaveThePictureEmpty) {
    TestPng file;
    file.width = 8;
    file.height = 8;
    file.samples.assign(8 * 8 * 3, 77);
    const std::string good = file.Encode();
    std::string badCrc = good;
    // The file ends with the 12-byte end chunk, preceded by the 4-byte CRC of the image data.
    // Those take the last 16 bytes, so the 20th byte from the end is still data.
    badCrc[badCrc.size() - 20] ^= 0x55;  // inside the image data: its CRC no longer matches
    std::string signature = good;
    // Byte 1 is the letter P of the PNG signature.
    signature[1] = 'X';
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"bad CRC", badCrc},
        {"huge size", TestPng::WithSize(good, 100000, 8)},
        {"zero width", TestPng::WithSize(good, 0, 8)},
        {"wrong signature", signature},
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
    };
    for (const auto& row : cases) {
        DebugCapture log;
        CZelPng png;
        // A good picture is loaded first, so the checks below prove that a refused read also
        // clears what the object held before.
        ASSERT_TRUE(png.ReadFromMemory(good.data(), good.size()));
        EXPECT_FALSE(png.ReadFromMemory(row.bytes.data(), row.bytes.size())) << row.label;
        EXPECT_TRUE(png.IsEmpty()) << row.label;
        EXPECT_EQ(png.GetBitsPerPixel(), 0) << row.label;
        EXPECT_TRUE(log.AnyStartsWith("PNG picture refused")) << row.label;
    }
}

// The size in the header is refused before any room is taken for the pixels: an interlaced
// file needs its whole picture at once, and a few bytes may declare a gigabyte of it.
TEST(ZelPngTest, APictureOfMorePixelsThanTheLimitIsRefusedByItsHeader) {
    TestPng file;
    file.width = 8;
    file.height = 8;
    file.interlaced = true;
    file.samples.assign(8 * 8 * 3, 77);
    // A small valid file is the base; WithSize then changes the size it declares, so the bytes
    // stay few however large the picture claims to be.
    const std::string small = file.Encode();
    const struct {
        uint32_t width;
        uint32_t height;
    } sizes[] = {{16384, 16384}, {16384, 1025}, {4097, 4096}};
    // The limit is 4096 * 4096 = 16,777,216 pixels. 16384 × 1025 has 16,793,600 and 4097 × 4096
    // has 16,781,312, one column too many. The product counts and not the single side.
    for (const auto& size : sizes) {
        const std::string bytes = TestPng::WithSize(small, size.width, size.height);
        DebugCapture log;
        CZelPng png;
        EXPECT_FALSE(png.ReadFromMemory(bytes.data(), bytes.size())) << size.width;
        EXPECT_TRUE(png.IsEmpty());
        // The message must name the declared size, which shows that the file was turned down for
        // its size and not for its missing pixel data.
        EXPECT_TRUE(log.AnyStartsWith("PNG picture refused: " + std::to_string(size.width) + " x " +
                                      std::to_string(size.height) + " pixels are more than"))
            << size.width;
    }
    // The limit itself is a picture.
    TestPng largest;
    largest.colorType = TestPng::kGray;
    largest.width = 4096;
    largest.height = 4096;
    // Grey needs one sample a pixel, which keeps the largest allowed picture as small in memory as
    // this helper permits at 8 bits.
    largest.samples.assign(size_t{4096} * 4096, 200);
    const CZelPng png = Decode(largest);
    EXPECT_EQ(png.GetWidth(), 4096);
    EXPECT_EQ(png.GetHeight(), 4096);
}

TEST(ZelPngTest, ResourcesDecodeFromMemoryWithoutATemporaryFile) {
    TempDir temporary;
    const char* previous = std::getenv("TMPDIR");
    // The text is copied before setenv runs, because a pointer from getenv may no longer be valid
    // once the environment changes.
    const std::string saved = previous ? previous : "";
    // TMPDIR now names a fresh, empty folder, so a temporary file left behind by the decoder would
    // show up there.
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    ZResources::Instance().RegisterPicture(31001, Palette4().Encode());
    CZelPng png;
    EXPECT_TRUE(png.LoadResource(31001));
    EXPECT_EQ(png.GetWidth(), 4);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    DebugCapture log;
    // No picture is registered under 31002. The same object still holds the first picture, so
    // IsEmpty below proves that a failed load clears it.
    EXPECT_FALSE(png.LoadResource(31002));
    EXPECT_TRUE(png.IsEmpty());
    EXPECT_TRUE(log.AnyStartsWith("Unable to load resource."));
    // The resource table and the environment are shared by the whole process, so both are put back
    // for the tests that follow.
    ZResources::Instance().Clear();
    // A variable that was not set is removed again, since an empty TMPDIR is not the same as none.
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ZelPngTest, ReadsAnOpenFile) {
    TempDir folder;
    const std::string path = (folder.Path() / "monitor.png").string();
    const std::string bytes = Palette4().Encode();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    // Closing writes out the buffered bytes; without it the reader opened next could find a
    // shorter file.
    std::fclose(out);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    CZelPng png;
    EXPECT_TRUE(png.ReadFromFile(in));
    // The caller opened the file and closes it; ReadFromFile does not take it over. The size is
    // read after closing, so it cannot depend on the open file.
    std::fclose(in);
    EXPECT_EQ(png.GetWidth(), 4);
    EXPECT_FALSE(png.ReadFromFile(nullptr));
}

TEST(ZelPngTest, GrayScaleTransferAndAlphaAccess) {
    TestPng file;
    file.width = 2;
    file.samples = {255, 0, 0, 10, 200, 30};
    CZelPng png = Decode(file);
    png.GrayScale();
    EXPECT_EQ(png.GetBitsPerPixel(), 8);
    // Grey is 30 % red, 59 % green and 11 % blue in whole numbers, cut off and not rounded: pure
    // red gives 7650 / 100 = 76, and (10, 200, 30) gives 12430 / 100 = 124.
    EXPECT_EQ(At(png, 0, 0).red, 30 * 255 / 100);
    EXPECT_EQ(At(png, 1, 0).green, (30 * 10 + 59 * 200 + 11 * 30) / 100);
    png.AlphaSet(0, 0, 9);  // no plane: ignored
    EXPECT_EQ(png.AlphaGet(0, 0), 0);
    // From here on the picture has an alpha plane, so the same kind of call that was just ignored
    // takes effect.
    png.AlphaCreate();
    png.AlphaSet(1, 0, 9);
    EXPECT_EQ(png.AlphaGet(1, 0), 9);
    CZelPng other;
    // The pixels and the alpha plane move to the other picture, and the source is left empty.
    other.Transfer(png);
    EXPECT_TRUE(png.IsEmpty());
    EXPECT_EQ(other.GetWidth(), 2);
    EXPECT_EQ(other.AlphaGet(1, 0), 9);
    // A position outside the picture reads as index 0.
    EXPECT_EQ(other.GetPixelIndex(-1, 0), 0);
}
