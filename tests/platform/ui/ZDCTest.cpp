// The two painting back-ends take the same calls: the recording writes each one down exactly,
// and the Qt painter puts the filled shapes' pixels where the recording says.
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// COLORREF keeps red in the lowest byte, so RGB(255, 0, 0) is 0x0000FF and RGB(0, 0, 255) is
// 0xFF0000. The recording prints colours in that order, while the pixel checks on the image use
// 0xRRGGBB, so the same red reads 0x0000FF in one test and 0xFF0000 in the other.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Bitmap pixels are 0xAARRGGBB: 0x80FF0000 is red at alpha 128 of 255. The corner at (1, 1) has
// alpha 0, so drawing it must leave the background as it is.
ZBitmap HalfTransparentRed() {
    ZBitmap bitmap(2, 2, 0x80FF0000u);
    bitmap.At(1, 1) = 0x00000000u;  // wholly transparent
    return bitmap;
}

// Both back-ends are fed this one scene, so a change here has to be carried into the recorded call
// list and the pixel checks alike. The white fill must come first because it covers the whole 40 x
// 30 area.
void Paint(ZDC& dc) {
    dc.FillSolidRect({0, 0, 40, 30}, RGB(255, 255, 255));
    dc.FillSolidRect({2, 2, 10, 6}, kRed);
    dc.Draw3dRect({12, 2, 22, 12}, kGreen, kBlue);
    dc.SelectPen({PS_SOLID, 1, kBlue});
    dc.SelectBrush({kYellow, false});
    dc.Rectangle({24, 2, 34, 12});
    dc.Ellipse({2, 14, 16, 28});
    dc.SetPixel(38, 1, kGreen);
    dc.MoveTo(20, 20);
    dc.LineTo(30, 20);
    const ZBitmap bitmap = HalfTransparentRed();
    // The 2 x 2 source lands on a 4 x 4 target, so each source pixel covers a 2 x 2 block: (0, 0)
    // fills columns 30-31 of rows 24-25, and (1, 1) fills columns 32-33 of rows 26-27.
    dc.DrawBitmap(bitmap, {30, 24, 34, 28}, {0, 0, 2, 2}, 255);
}

// QImage::pixel returns an opaque alpha byte for an RGB32 image; masking it off lets the checks
// compare plain 0xRRGGBB values.
QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

}  // namespace

TEST(ZRecordingDCTest, WritesDownEveryCallWithItsArgumentsInOrder) {
    ZRecordingDC dc;
    Paint(dc);
    const std::vector<std::string> expected = {
        "FillSolidRect(0,0,40,30,0xFFFFFF)",
        "FillSolidRect(2,2,10,6,0x0000FF)",
        "Draw3dRect(12,2,22,12,0x00FF00,0xFF0000)",
        "SelectPen(0,1,0xFF0000)",
        "SelectBrush(0x00FFFF)",
        "Rectangle(24,2,34,12)",
        "Ellipse(2,14,16,28)",
        "SetPixel(38,1,0x00FF00)",
        "MoveTo(20,20)",
        "LineTo(30,20)",
        "DrawBitmap(2x2,30,24,34,28,0,0,2,2,255)",
    };
    EXPECT_EQ(dc.Calls(), expected);
    // LineTo leaves the current position at its end point, so the next LineTo would start from
    // there.
    EXPECT_EQ(dc.GetCurrentPosition(), (ZPoint{30, 20}));
}

TEST(ZRecordingDCTest, MeasuresTextWithFixedMetrics) {
    ZRecordingDC dc;
    dc.SelectFont(ZFontSpec::Pixels("Tahoma", 16));
    ZRect rect{10, 10, 10, 10};
    // "Zoë" is three characters but four bytes in UTF-8; the width expected below is three
    // character widths, so a count by bytes would fail. The height is the font's 16 pixels, which
    // takes the bottom edge from 10 to 26.
    EXPECT_EQ(dc.DrawText("Zoë", rect, DT_CALCRECT | DT_SINGLELINE), 16);
    EXPECT_EQ(rect, (ZRect{10, 10, 10 + 3 * ZRecordingDC::kCharWidth, 26}));
    EXPECT_EQ(dc.GetTextExtent("abcd"), (ZSize{4 * ZRecordingDC::kCharWidth, 16}));
    // The recorded rectangle is the one passed in, before the measuring changed it. The flags
    // 0x420 are DT_CALCRECT (0x400) and DT_SINGLELINE (0x20).
    EXPECT_EQ(dc.Calls().back(), "DrawText(\"Zoë\",10,10,10,10,0x420)");
}

TEST(ZRecordingDCTest, ClipBoxNarrowsWithEachIntersection) {
    ZRecordingDC dc({0, 0, 100, 50});
    dc.IntersectClipRect({10, -5, 200, 40});
    dc.IntersectClipRect({0, 20, 60, 45});
    // The first clip cuts 0,0,100,50 down to 10,0,100,40, and the second cuts that to 10,20,60,40.
    // A later rectangle can only shrink the box, even where it reaches further out.
    EXPECT_EQ(dc.GetClipBox(), (ZRect{10, 20, 60, 40}));
}

TEST(ZQtDCTest, FilledShapesLandWhereTheRecordingPutsThem) {
    OffscreenApplication::Get();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block destroys the DC before the image is read below.
        ZQtDC dc(&image);
        Paint(dc);
    }
    EXPECT_EQ(Pixel(image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, 2, 2), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 9, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 10, 5), 0xFFFFFFu);   // right and bottom are outside
    EXPECT_EQ(Pixel(image, 15, 2), 0x00FF00u);   // top of the 3-D frame
    EXPECT_EQ(Pixel(image, 12, 6), 0x00FF00u);   // left
    // The frame's bottom is 12 and its right edge 22, both exclusive, so the last painted row is
    // 11 and the last column 21.
    EXPECT_EQ(Pixel(image, 15, 11), 0x0000FFu);  // bottom
    EXPECT_EQ(Pixel(image, 21, 6), 0x0000FFu);   // right
    EXPECT_EQ(Pixel(image, 17, 7), 0xFFFFFFu);   // inside stays
    EXPECT_EQ(Pixel(image, 24, 2), 0x0000FFu);   // rectangle outline in the pen
    EXPECT_EQ(Pixel(image, 29, 7), 0xFFFF00u);   // inside in the brush
    EXPECT_EQ(Pixel(image, 9, 21), 0xFFFF00u);   // centre of the ellipse
    EXPECT_EQ(Pixel(image, 38, 1), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 25, 20), 0x0000FFu);  // the line
    // Half-transparent red over white, scaled ×2 nearest-neighbour; the transparent pixel
    // leaves the background.
    const QRgb blended = image.pixel(30, 24);
    // Red stays 255 because both the source and the white below have full red. Green and blue fall
    // to 255 - 128 = 127, with one step allowed for rounding in the blend.
    EXPECT_EQ(qRed(blended), 255);
    EXPECT_NEAR(qGreen(blended), 255 - 0x80, 1);
    EXPECT_NEAR(qBlue(blended), 255 - 0x80, 1);
    EXPECT_EQ(image.pixel(31, 25), blended);
    EXPECT_EQ(Pixel(image, 33, 27), 0xFFFFFFu);
}

TEST(ZQtDCTest, ConstantAlphaScalesThePictureAndDefaultColourUsesThePalette) {
    OffscreenApplication::Get();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        ZQtDC dc(&image);
        const ZBitmap opaque(1, 1, 0xFF000000u);
        // Black at 102 of 255 over white gives 255 - 102 = 153. The target also covers (1, 1), but
        // the clipped red fill further down paints over that pixel, so the blend is checked at (0,
        // 0).
        dc.DrawBitmap(opaque, {0, 0, 2, 2}, {0, 0, 1, 1}, 102);  // 40 %
        EXPECT_EQ(dc.GetClipBox(), (ZRect{0, 0, 4, 4}));
        dc.IntersectClipRect({1, 1, 3, 3});
        EXPECT_EQ(dc.GetClipBox(), (ZRect{1, 1, 3, 3}));
        // The fill asks for the whole image, yet only columns and rows 1 and 2 may change, since
        // the clip's right and bottom are exclusive.
        dc.FillSolidRect({0, 0, 4, 4}, kRed);
    }
    EXPECT_NEAR(qRed(image.pixel(0, 0)), 255 - 102, 1);
    EXPECT_EQ(Pixel(image, 1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 3, 3), 0xFFFFFFu);  // outside the clip
}

TEST(ZQtDCTest, CalcRectMeasuresWithoutDrawing) {
    OffscreenApplication::Get();
    QImage image(200, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    ZQtDC dc(&image);
    ZRect rect{5, 5, 5, 5};
    // The real font's size depends on the machine, so the test compares the returned height with
    // the rectangle instead of naming a number.
    const int height = dc.DrawText("Start list", rect, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(height, 0);
    EXPECT_EQ(rect.Height(), height);
    EXPECT_GT(rect.Width(), 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // ASSERT ends the test at the first changed pixel; EXPECT could report up to 200 x 50
            // = 10000 failures.
            ASSERT_EQ(Pixel(image, x, y), 0xFFFFFFu);
        }
    }
}
