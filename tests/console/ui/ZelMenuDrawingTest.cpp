// How owner-drawn menu items are measured and painted, and the picture variants, through the
// recording surface.
#include "console/ui/ZelMenuDrawing.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZSysColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ground colour is a literal, while the colours below follow GetSysColor. 249 is also what
// DarkenColor makes of white at 0.02.
const std::string kWindow = ZRecordingDC::Color(RGB(249, 249, 249));
const std::string kBar = ZRecordingDC::Color(GetSysColor(COLOR_BTNFACE));
const std::string kHighlight = ZRecordingDC::Color(GetSysColor(COLOR_HIGHLIGHT));
const std::string kSelection =
    ZRecordingDC::Color(ZelMenuDrawing::LightenColor(GetSysColor(COLOR_HIGHLIGHT), 0.7));

// 200 by 23 pixels, the height MeasureItem gives a text item. The corner lies away from the
// origin, so a painted offset that forgets left or top gives other numbers than the expected ones.
constexpr ZRect kRect{10, 20, 210, 43};

// Compares whole recorded calls, so each argument must match to the letter; where in the sequence
// the call comes, and how often, is not checked.
bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::string Fill(const ZRect& rect, const std::string& color) {
    return "FillSolidRect(" + ZRecordingDC::Rect(rect) + "," + color + ")";
}

// The recorded text holds the bitmap's size and the two rectangles but no pixels, so two 16x16
// pictures drawn at the same place look alike here.
std::string Picture(int x, int y) {
    return "DrawBitmap(16x16," + ZRecordingDC::Rect({x, y, x + 16, y + 16}) + ",0,0,16,16,255)";
}

// Items take the addresses of these bitmaps, so a Pictures object has to outlive the drawing of
// each item it was attached to.
struct Pictures {
    ZBitmap picture{16, 16, 0xFF112233u};
    ZBitmap faded{16, 16, 0xFF445566u};
    ZBitmap shadow{16, 16, 0xFF778899u};
    ZBitmap disabled{16, 16, 0xFFAABBCCu};

    void Attach(ZelMenuDrawing::Item& item, bool variants) const {
        item.picture = &picture;
        if (variants) {
            // The order matters: the variants are looked up by index, faded first, then shadow,
            // then disabled.
            item.variants = {&faded, &shadow, &disabled};
        }
    }
};

// The item's picture lands at (left + 4, top + 4) with the default sizes.
constexpr int kPictureX = kRect.left + 4;
// With kRect this makes (14, 24), so a picture at rest covers (14,24)-(30,40).
constexpr int kPictureY = kRect.top + 4;

ZelMenuDrawing::Item Item(const std::string& text) {
    ZelMenuDrawing::Item item;
    item.rect = kRect;
    item.text = text;
    return item;
}

// Each call records on a fresh surface, so the result holds the calls of this one item.
std::vector<std::string> Draw(const ZelMenuDrawing::Item& item) {
    ZRecordingDC dc;
    ZelMenuDrawing::DrawItem(dc, item);
    return dc.Calls();
}

}  // namespace

// Lightening moves a channel towards 255 by the factor, darkening moves it towards 0, and the
// result is cut, not rounded. At 0.02 the channel 10 becomes 10 + 4.9 = 14.9, so 14, or 10 - 0.2 =
// 9.8, so 9. At 0.5 the channel 100 becomes 177.5, so 177, or 50.
TEST(ZelMenuDrawingTest, LightenAndDarkenMoveEachChannelByTheFactor) {
    const struct {
        double factor;
        COLORREF lightened;
        COLORREF darkened;
    } cases[] = {
        {0.5, RGB(177, 132, 127), RGB(50, 5, 0)},
        {1.0, RGB(255, 255, 255), RGB(0, 0, 0)},
        {0.02, RGB(103, 14, 5), RGB(98, 9, 0)},
        // Outside (0, 1] the colour stays.
        {0.0, RGB(100, 10, 0), RGB(100, 10, 0)},
        {1.5, RGB(100, 10, 0), RGB(100, 10, 0)},
        {-0.5, RGB(100, 10, 0), RGB(100, 10, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(ZelMenuDrawing::LightenColor(RGB(100, 10, 0), c.factor), c.lightened);
        EXPECT_EQ(ZelMenuDrawing::DarkenColor(RGB(100, 10, 0), c.factor), c.darkened);
    }
    // 255 less 2 percent is 249.9, cut to 249, the value kWindow is built on.
    EXPECT_EQ(ZelMenuDrawing::DarkenColor(RGB(255, 255, 255), 0.02), RGB(249, 249, 249));
}

TEST(ZelMenuDrawingTest, MeasuringSeparatorsItemsAndRussianTexts) {
    // A surface whose texts measure 59 pixels, so that an item is 90 wide.
    class FixedWidthDC : public ZRecordingDC {
    public:
        ZSize GetTextExtent(const std::string&) override { return {59, 13}; }
    } dc;
    // A separator asks for no width of its own, so it never widens a menu; its height is 3.
    EXPECT_EQ(ZelMenuDrawing::MeasureItem(dc, "", true, 9), (ZSize{0, 3}));
    // 59 pixels of text and 31 more around it make 90.
    EXPECT_EQ(ZelMenuDrawing::MeasureItem(dc, "&Open", false, 9), (ZSize{90, 23}));
    // The same text with 1049 instead of 9 comes out 60 pixels wider, 150 in all, at an unchanged
    // height.
    EXPECT_EQ(ZelMenuDrawing::MeasureItem(dc, "&Open", false, 1049), (ZSize{150, 23}));
    // The bold menu font is selected for measuring and put back, each time.
    EXPECT_EQ(dc.GetFont(), ZFontSpec::Pixels("MS Shell Dlg 2", 11));
    // Two calls for each of the two text items, one to select and one to restore; the separator
    // selects no font.
    EXPECT_EQ(dc.CallsOf("SelectFont(").size(), 4u);
}

TEST(ZelMenuDrawingTest, ASeparatorIsTheIconColumnAndAnEtchedLine) {
    ZelMenuDrawing::Item item = Item("");
    item.separator = true;
    item.rect = {0, 0, 100, 3};
    ZRecordingDC dc;
    ZelMenuDrawing::DrawItem(dc, item);
    EXPECT_TRUE(Has(dc.Calls(), Fill({0, 0, 100, 3}, kWindow)));
    EXPECT_TRUE(Has(dc.Calls(), Fill({0, 0, 23, 3}, kBar)));
    // The line starts 7 pixels behind the 23 pixel icon column and one pixel below the top, then
    // runs to the right edge.
    EXPECT_TRUE(Has(dc.Calls(), "DrawEdge(30,1,100,3,0x6,0x2)"));
    EXPECT_TRUE(dc.CallsOf("DrawText(").empty());
}

// The box behind the picture is the item's rectangle moved in by one at the left, top and bottom,
// and 20 wide: (11,21)-(31,42). A raised picture goes one pixel up and left, to (13, 23), and its
// shadow one pixel down and right, to (15, 25). The tints differ by factor, and a higher one is
// lighter: 0.55 for selected and checked, 0.7 for the selection, 0.85 for checked at rest.
TEST(ZelMenuDrawingTest, PicturesByState) {
    const Pictures pictures;
    const struct {
        const char* label;
        bool disabled;
        bool selected;
        bool checked;
        bool variants;
        std::vector<std::string> expected;
        // Calls that must not occur. Has would pass an item painted with too much, so states that
        // leave something out name it here.
        std::vector<std::string> absent;
    } cases[] = {
        {"at rest: faded on the bar", false, false, false, true,
         {Fill({11, 21, 31, 42}, kBar), Picture(kPictureX, kPictureY)},
         {Fill(kRect, kSelection)}},
        {"selected: raised over its shadow", false, true, false, true,
         {Fill(kRect, kSelection), "FrameRect(10,20,210,43," + kHighlight + ")",
          Picture(kPictureX + 1, kPictureY + 1), Picture(kPictureX - 1, kPictureY - 1)},
         {}},
        {"selected and checked: up-left on a tinted box", false, true, true, true,
         {Fill({11, 21, 31, 42},
               ZRecordingDC::Color(
                   ZelMenuDrawing::LightenColor(GetSysColor(COLOR_HIGHLIGHT), 0.55))),
          Picture(kPictureX - 1, kPictureY - 1)},
         {Picture(kPictureX + 1, kPictureY + 1)}},
        {"checked at rest: up-left on a lighter box", false, false, true, true,
         {Fill({11, 21, 31, 42},
               ZRecordingDC::Color(
                   ZelMenuDrawing::LightenColor(GetSysColor(COLOR_HIGHLIGHT), 0.85))),
          "FrameRect(11,21,31,42," + kHighlight + ")", Picture(kPictureX - 1, kPictureY - 1)},
         {}},
        {"disabled under the mouse: no selection, the disabled variant", true, true, false, true,
         {Fill(kRect, kWindow), Picture(kPictureX, kPictureY)},
         {Fill(kRect, kSelection)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZelMenuDrawing::Item item = Item("&Open");
        item.disabled = c.disabled;
        item.selected = c.selected;
        item.checked = c.checked;
        pictures.Attach(item, c.variants);
        const std::vector<std::string> calls = Draw(item);
        for (const std::string& call : c.expected) {
            EXPECT_TRUE(Has(calls, call)) << call;
        }
        for (const std::string& call : c.absent) {
            EXPECT_FALSE(Has(calls, call)) << call;
        }
    }
}

TEST(ZelMenuDrawingTest, WhichPictureIsDrawn) {
    // The recording shows sizes only, so each variant gets a size of its own here.
    ZBitmap picture(16, 16, 0xFF112233u);
    ZBitmap faded(15, 16, 0xFF445566u);
    ZBitmap shadow(14, 16, 0xFF778899u);
    ZBitmap disabled(13, 16, 0xFFAABBCCu);
    const auto drawn = [&](bool isDisabled, bool selected) {
        ZelMenuDrawing::Item item = Item("x");
        item.picture = &picture;
        item.variants = {&faded, &shadow, &disabled};
        item.disabled = isDisabled;
        item.selected = selected;
        ZRecordingDC dc;
        ZelMenuDrawing::DrawItem(dc, item);
        std::vector<std::string> sizes;
        for (const std::string& call : dc.CallsOf("DrawBitmap(")) {
            // "DrawBitmap(" has 11 characters, and the size runs from there to the first comma:
            // "DrawBitmap(15x16,..." gives "15x16".
            sizes.push_back(call.substr(11, call.find(',') - 11));
        }
        return sizes;
    };
    EXPECT_EQ(drawn(false, false), (std::vector<std::string>{"15x16"}));
    // The list keeps the drawing order. The shadow has to come first, or it would cover the raised
    // picture.
    EXPECT_EQ(drawn(false, true), (std::vector<std::string>{"14x16", "16x16"}));
    EXPECT_EQ(drawn(true, false), (std::vector<std::string>{"13x16"}));
}

TEST(ZelMenuDrawingTest, ADisabledPictureWithoutVariantsIsEmbossed) {
    ZBitmap picture(16, 16, 0);
    // One opaque pixel on a transparent ground, so the embossed shapes have something to be cut
    // from.
    picture.At(5, 5) = 0xFF000000u;
    ZelMenuDrawing::Item item = Item("x");
    item.picture = &picture;
    item.disabled = true;
    ZRecordingDC dc;
    ZelMenuDrawing::DrawItem(dc, item);
    // Two gradient boxes, the highlight shape twice and the shadow shape once.
    EXPECT_EQ(dc.CallsOf("DrawBitmap(").size(), 3u);
    EXPECT_TRUE(Has(dc.Calls(), Picture(kPictureX, kPictureY)));
    EXPECT_TRUE(Has(dc.Calls(), Picture(kPictureX + 1, kPictureY + 1)));
    // The gradient is painted in strips 2 pixels wide and as high as the picture; the one at the
    // left edge has the bar colour.
    EXPECT_TRUE(Has(dc.Calls(),
                    Fill({kPictureX, kPictureY, kPictureX + 2, kPictureY + 16}, kBar)));
}

TEST(ZelMenuDrawingTest, CheckedItemsWithoutPictureShowATickOrADot) {
    ZelMenuDrawing::Item item = Item("Sort");
    item.checked = true;
    ZRecordingDC tick;
    ZelMenuDrawing::DrawItem(tick, item);
    // The box (11,21)-(31,42) puts the mark at (18, 28); the short tick's columns end one pixel
    // above the long one's.
    const std::vector<std::string> lines = tick.CallsOf("LineTo(");
    // The lines are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 7u);
    // The mark is 6 pixels wide and centred in the 20 by 21 box: 11 + 7 = 18 and 21 + 7 = 28. The
    // tick is seven upright strokes, one for each column from 18 to 24. The first runs from y 30
    // to 32, and as LineTo leaves out its end point it paints two pixels. The strokes go down to
    // the third column, which ends at 34, and then climb to the last, which ends at 30.
    EXPECT_EQ(tick.CallsOf("MoveTo(").front(), "MoveTo(18,30)");
    EXPECT_EQ(lines.front(), "LineTo(18,32)");
    EXPECT_EQ(lines[2], "LineTo(20,34)");
    EXPECT_EQ(lines.back(), "LineTo(24,30)");

    ZRecordingDC longTick;
    ZelMenuDrawing::DrawTick(longTick, {0, 0}, 0, true);
    // Drawn at the origin, the long tick's third column ends at 7; the short one's, 34 - 28, ends
    // at 6.
    EXPECT_EQ(longTick.CallsOf("LineTo(")[2], "LineTo(2,7)");

    // The item stays checked; radio merely turns the mark into a dot, centred in the same box at
    // the same corner.
    item.radio = true;
    ZRecordingDC dot;
    ZelMenuDrawing::DrawItem(dot, item);
    EXPECT_EQ(dot.CallsOf("Ellipse("), (std::vector<std::string>{"Ellipse(18,28,24,34)"}));
    EXPECT_TRUE(dot.CallsOf("LineTo(").empty());
}

TEST(ZelMenuDrawingTest, LabelLeftAcceleratorRight) {
    // The text is split at the tab, which itself is not drawn, while the spaces before it stay
    // with the label.
    ZelMenuDrawing::Item item = Item("&Open   \tCtrl+O");
    ZRecordingDC dc;
    ZelMenuDrawing::DrawItem(dc, item);
    const std::vector<std::string> texts = dc.CallsOf("DrawText(");
    ASSERT_EQ(texts.size(), 2u);
    // The text starts behind the icon column and leaves an icon's width free on the right.
    EXPECT_EQ(texts[0], "DrawText(\"&Open   \",41,19,194,42,0x24)");
    // Both texts get the same rectangle, and the flags differ by 0x2 alone, which aligns the
    // accelerator to the right. The rectangle starts at 10 + 31 = 41, ends at 210 - 16 = 194 and
    // sits one pixel higher than the item.
    EXPECT_EQ(texts[1], "DrawText(\"Ctrl+O\",41,19,194,42,0x26)");
    EXPECT_EQ(dc.GetTextColor(), GetSysColor(COLOR_MENUTEXT));

    // Without a tab there is one text, and its rectangle reaches the item's right edge at 210.
    ZelMenuDrawing::Item plain = Item("E&xit");
    plain.disabled = true;
    ZRecordingDC grey;
    ZelMenuDrawing::DrawItem(grey, plain);
    EXPECT_EQ(grey.CallsOf("DrawText("),
              (std::vector<std::string>{"DrawText(\"E&xit\",41,19,210,42,0x24)"}));
    EXPECT_EQ(grey.GetTextColor(), GetSysColor(COLOR_GRAYTEXT));
}

// Transparent and button-face pixels both end as 0 in the three variants. Faded lightens by 0.3:
// red's empty channels become 76.5, cut to 0x4C, and the full one stays. Shadow paints a flat
// 0xA0. Disabled starts from that shadow: red's grey level is 85 of 255, so 160 + 95 / 3 = 191,
// which is 0xBF.
TEST(ZelMenuDrawingTest, VariantsOfAPicture) {
    ZBitmap picture(3, 1, 0);
    picture.At(1, 0) = 0xFFFF0000u;  // red
    picture.At(2, 0) = 0xFFF0F0F0u;  // the button face counts as background
    const auto variants = ZelMenuDrawing::MakeVariants(picture);
    const uint32_t shadow = 0xFFA0A0A0u;
    EXPECT_EQ(variants[ZelMenuDrawing::kFaded].pixels,
              (std::vector<uint32_t>{0, 0xFFFF4C4Cu, 0}));
    EXPECT_EQ(variants[ZelMenuDrawing::kShadow].pixels, (std::vector<uint32_t>{0, shadow, 0}));
    // Shadow lightened by the pixel's grey level, a third here.
    EXPECT_EQ(variants[ZelMenuDrawing::kDisabled].pixels,
              (std::vector<uint32_t>{0, 0xFFBFBFBFu, 0}));
    // A background colour fills the transparent pixels of the disabled variant, while the faded
    // one keeps them transparent.
    const auto onColor = ZelMenuDrawing::MakeVariants(picture, RGB(1, 2, 3));
    EXPECT_EQ(onColor[ZelMenuDrawing::kDisabled].pixels.front(), 0xFF010203u);
    EXPECT_EQ(onColor[ZelMenuDrawing::kFaded].pixels.front(), 0u);
}
