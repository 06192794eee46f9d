/*
 * Checks a device-independent bitmap held as one block: a 40-byte header, a palette of 4 bytes an
 * entry, then the rows from the bottom up. Each test creates its own bitmap, since pixels,
 * palette, drawing and saving all work on the block that Create() or Clone() makes. The tests go
 * from sizes and pixel access through palette and colour arithmetic to drawing and the saved file,
 * which is the block behind a 14-byte file header.
 */
#include "console/ui/ZelxDib.h"

#include "platform/ui/ZRecordingDC.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Quad = CZelxDib::RGBQUAD;

// An odd depth is raised to the next one supported: 3 becomes 4, and 16 becomes 24. Rows are
// padded to a multiple of 4 bytes: 10 pixels at 4 bits take 5 bytes and become 8, at 24 bits 30
// become 32.
TEST(ZelxDibTest, DepthsPalettesAndLineWidths) {
    const struct {
        int requested;
        int bits;
        size_t paletteEntries;
        size_t lineWidth;  // for 10 pixels
    } cases[] = {
        {1, 1, 2, 4}, {3, 4, 16, 8}, {8, 8, 256, 12}, {16, 24, 0, 32}, {24, 24, 0, 32},
    };
    for (const auto& c : cases) {
        CZelxDib dib;
        ASSERT_NE(dib.Create(10, 3, c.requested), nullptr) << c.requested;
        EXPECT_EQ(dib.GetBitsPerPixel(), c.bits) << c.requested;
        EXPECT_EQ(dib.GetPaletteSize(), c.paletteEntries * 4) << c.requested;
        // At 8 bits this is 40 + 1024 + 12 * 3 = 1100 bytes.
        EXPECT_EQ(dib.GetSize(), 40 + c.paletteEntries * 4 + c.lineWidth * 3) << c.requested;
        EXPECT_EQ(dib.GetBits(), dib.GetBlock().data() + 40 + c.paletteEntries * 4);
    }
}

// A refused size leaves the object empty, and its other methods then answer with null or false.
TEST(ZelxDibTest, ANonPositiveSizeMakesNoBlock) {
    CZelxDib dib;
    EXPECT_EQ(dib.Create(0, 5, 8), nullptr);
    EXPECT_EQ(dib.Create(5, -1, 8), nullptr);
    EXPECT_FALSE(dib.IsValid());
    EXPECT_EQ(dib.GetBits(), nullptr);
    ZRecordingDC dc;
    EXPECT_FALSE(dib.Draw(dc, 0, 0));
    EXPECT_FALSE(dib.SaveBitmap("/nonexistent/x.bmp"));
}

TEST(ZelxDibTest, PixelsByIndexAndColourAtEveryDepth) {
    for (const int bits : {1, 4, 8}) {
        CZelxDib dib;
        ASSERT_NE(dib.Create(9, 4, bits), nullptr);
        dib.SetGrayPalette();
        // The highest index is 1, 15 or 255, depending on the depth.
        const int last = (1 << bits) - 1;
        EXPECT_EQ(dib.GetPaletteIndex(0), (Quad{0, 0, 0, 0}));
        EXPECT_EQ(dib.GetPaletteIndex(last), (Quad{255, 255, 255, 0}));
        // The width of 9 puts x = 8 in a new byte at 1 and 4 bits, and the read of x = 7 below
        // shows that the neighbour is left alone.
        dib.SetPixelIndex(8, 3, last);
        dib.SetPixelIndex(0, 0, 1);
        EXPECT_EQ(dib.GetPixelIndex(8, 3), last) << bits;
        EXPECT_EQ(dib.GetPixelIndex(0, 0), 1) << bits;
        EXPECT_EQ(dib.GetPixelIndex(7, 3), 0) << bits;
        // Outside: nothing changes and a read gives 0.
        dib.SetPixelIndex(9, 0, 1);
        dib.SetPixelIndex(-1, 0, 1);
        EXPECT_EQ(dib.GetPixelIndex(9, 0), 0);
        EXPECT_EQ(dib.GetPixelIndex(0, -1), 0);
        // A colour is stored as its nearest entry: white, or grey 250 itself at 8 bits.
        dib.SetPixelColor(2, 1, RGB(250, 250, 250));
        const uint8_t level = bits == 8 ? 250 : 255;
        EXPECT_EQ(dib.GetPixelColor(2, 1), (Quad{level, level, level, 0})) << bits;
    }
}

TEST(ZelxDibTest, RowsAreStoredBottomUp) {
    CZelxDib dib;
    ASSERT_NE(dib.Create(3, 2, 8), nullptr);
    dib.SetPixelIndex(1, 0, 7);  // top row
    // A row of 3 pixels is padded to 4 bytes, so the upper of the two rows starts at byte 4.
    EXPECT_EQ(dib.GetBits()[4 + 1], 7) << "the top row is the last in the block";
    CZelxDib colour;
    ASSERT_NE(colour.Create(2, 2, 24), nullptr);
    colour.SetPixelColor(1, 1, RGB(10, 20, 30));
    EXPECT_EQ(colour.GetPixelColor(1, 1), (Quad{30, 20, 10, 0}));
    const uint8_t* bottom = colour.GetBits();
    // y = 1 is the lower row and is stored first, so its second pixel begins at byte 3.
    EXPECT_EQ(bottom[3], 30);  // blue, green, red
    EXPECT_EQ(bottom[4], 20);
    EXPECT_EQ(bottom[5], 10);
    EXPECT_EQ(colour.GetPixelIndex(1, 1), 0) << "no indexes without a palette";
}

TEST(ZelxDibTest, PaletteOperations) {
    CZelxDib dib;
    ASSERT_NE(dib.Create(2, 2, 4), nullptr);
    // Three separate numbers are taken as red, green, blue, while a Quad lists blue first, hence
    // the reversed values read back below.
    dib.SetPaletteIndex(1, 200, 100, 0);
    dib.SetPaletteIndex(2, RGB(0, 0, 255));
    dib.SetPaletteIndex(3, Quad{1, 2, 3, 0});
    // A 4-bit palette has the indexes 0 to 15.
    dib.SetPaletteIndex(16, RGB(9, 9, 9));  // beyond: ignored
    EXPECT_EQ(dib.GetPaletteIndex(1), (Quad{0, 100, 200, 0}));
    EXPECT_EQ(dib.GetPaletteIndex(2), (Quad{255, 0, 0, 0}));
    EXPECT_EQ(dib.GetPaletteIndex(16), Quad{});
    EXPECT_EQ(dib.GetNearestIndex(Quad{250, 5, 5, 0}), 2);
    // In squared differences the distance is 4 + 0 + 4 = 8, against 9 + 4 + 1 = 14 for black.
    EXPECT_EQ(dib.GetNearestIndex(Quad{3, 2, 1, 0}), 3) << "(3,2,1) is closer to (1,2,3) than black";
    dib.BlendPalette(RGB(100, 100, 100), 50);
    // Halfway to 100, red goes from 200 to 150, green stays at 100 and blue goes from 0 to 50.
    EXPECT_EQ(dib.GetPaletteIndex(1), (Quad{50, 100, 150, 0}));
    dib.BlendPalette(RGB(7, 8, 9), 250);  // capped at 100
    // At 100 per cent the blend colour replaces the entry completely.
    EXPECT_EQ(dib.GetPaletteIndex(0), (Quad{9, 8, 7, 0}));
}

TEST(ZelxDibTest, HslConversionsOnTheir240Scales) {
    // The hues of red, green and blue lie a third of the 240 scale apart: 0, 80, 160. Greys have
    // saturation 0 and carry the hue 160, which has no effect on the way back.
    const struct {
        Quad rgb;
        Quad hsl;  // lightness, saturation, hue in blue, green, red
    } cases[] = {
        {{0, 0, 255, 0}, {120, 240, 0, 0}},      // red
        {{0, 255, 0, 0}, {120, 240, 80, 0}},     // green
        {{255, 0, 0, 0}, {120, 240, 160, 0}},    // blue
        {{255, 255, 255, 0}, {240, 0, 160, 0}},  // white: no hue
        {{0, 0, 0, 0}, {0, 0, 160, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZelxDib::RGBtoHSL(c.rgb), c.hsl);
        EXPECT_EQ(CZelxDib::HSLtoRGB(c.hsl), c.rgb);
    }
    const Quad orange{0, 128, 255, 0};
    const Quad back = CZelxDib::HSLtoRGB(CZelxDib::RGBtoHSL(orange));
    // Going from 256 levels to the coarser scale and back rounds, so a mixed colour may return
    // slightly changed.
    EXPECT_NEAR(back.rgbGreen, 128, 2);
    EXPECT_EQ(CZelxDib::RGBtoBGR(Quad{1, 2, 3, 4}), (Quad{3, 2, 1, 4}));
}

TEST(ZelxDibTest, CloneCopiesTheWholeBlock) {
    CZelxDib dib;
    ASSERT_NE(dib.Create(5, 5, 8), nullptr);
    dib.Clear(0x42);
    dib.SetPaletteIndex(0x42, RGB(1, 2, 3));
    CZelxDib copy;
    // The target needs no Create() of its own. The last pixel read through the palette shows that
    // both indexes and colours came across.
    copy.Clone(dib);
    EXPECT_EQ(copy.GetBlock(), dib.GetBlock());
    EXPECT_EQ(copy.GetPixelColor(4, 4), (Quad{3, 2, 1, 0}));
}

TEST(ZelxDibTest, DrawAndStretchHandTheDeviceThePicture) {
    CZelxDib dib;
    ASSERT_NE(dib.Create(3, 2, 8), nullptr);
    ZRecordingDC dc;
    EXPECT_TRUE(dib.Draw(dc, 5, 6));
    EXPECT_TRUE(dib.Stretch(dc, 0, 0, 30, 20));
    const std::vector<std::string> calls = dc.CallsOf("DrawBitmap(");
    ASSERT_EQ(calls.size(), 2u);
    // Draw() keeps the size, so the 3 by 2 picture at 5, 6 ends at 8, 8. Only the beginning of the
    // call is compared.
    EXPECT_EQ(calls[0].rfind("DrawBitmap(3x2,5,6,8,8", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("DrawBitmap(3x2,0,0,30,20", 0), 0u) << calls[1];
}

TEST(ZelxDibTest, SaveBitmapWritesTheFileHeaderThenTheBlock) {
    CZelxDib dib;
    ASSERT_NE(dib.Create(3, 2, 8), nullptr);
    dib.SetPixelIndex(0, 0, 9);
    TempDir folder;
    const auto path = folder.Path() / "new.bmp";
    ASSERT_TRUE(dib.SaveBitmap(path.string())) << "a missing file is created";
    const std::string bytes = ReadFile(path);
    // File header, info header, 256 palette entries of 4 bytes, and two rows padded to 4 bytes
    // make 1086.
    ASSERT_EQ(bytes.size(), 14u + 40 + 1024 + 8);
    // The length is given because the text contains zero bytes, at which the string would
    // otherwise end.
    const std::string fileHeader("BM\x3E\x04\x00\x00\x00\x00\x00\x00\x36\x04\x00\x00", 14);
    EXPECT_EQ(bytes.substr(0, 14), fileHeader);  // size 1086, pixels at 1078
    const std::string infoHeader(
        "\x28\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x01\x00\x08\x00"
        "\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00",
        40);
    EXPECT_EQ(bytes.substr(14, 40), infoHeader);
    // Pixel 0, 0 belongs to the top row, so its 9 follows the 4 bytes of the lower row.
    EXPECT_EQ(bytes.substr(1078), std::string("\0\0\0\0\x09\0\0\0", 8)) << "top row last";
    EXPECT_EQ(bytes.substr(14), std::string(dib.GetBlock().begin(), dib.GetBlock().end()));
}

}  // namespace
