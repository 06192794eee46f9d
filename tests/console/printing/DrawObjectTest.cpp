/*
 * Checks what a drawing object does by itself: the record it writes and reads, hit testing,
 * resizing, scaling, repainted areas and the drawing of its selection. Most geometry tests start
 * from Placed(), whose right edge is 140 and bottom 130. Handles are squares reaching 4 to each
 * side of their point, hence the recurring 96, 104, 136 and 144. Drawing goes to a recording
 * device context, and the tests compare the text of its calls.
 */
#include "console/printing/DrawObject.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/SelectionBitmaps.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/printing/PrintingFixtures.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

CDrawObjectContext Context(IDesignerWindow* owner = nullptr) {
    CDrawObjectContext context;
    context.owner = owner;
    return context;
}

// An object at (100, 100), 40 wide and 30 high.
std::unique_ptr<TestObject> Placed(IDesignerWindow* owner = nullptr) {
    auto object = std::make_unique<TestObject>(Context(owner), CDrawObject::kText);
    object->MoveTo({100, 100});
    object->SetSize(40, 30);
    return object;
}

// The values go through a second block, so that reading starts at the first of them and ends after
// the last; each takes 4 bytes.
CPrintDatablock Loaded(const std::vector<int32_t>& values) {
    CPrintDatablock written;
    for (const int32_t value : values) {
        written.PutInt32(value);
    }
    CPrintDatablock block;
    block.Load(written.GetData(), written.GetLength());
    return block;
}

}  // namespace

TEST(DrawObjectTest, ANewObjectHasTheDefaults) {
    const TestObject object(Context(), CDrawObject::kLine);
    EXPECT_EQ(object.GetKind(), CDrawObject::kLine);
    EXPECT_EQ(object.GetRect(), (ZRect{0, 0, 35, 35}));
    EXPECT_EQ(object.GetFlag(), 1);
    EXPECT_EQ(object.GetLink(), 0);
    EXPECT_FALSE(object.IsSelected());
    EXPECT_EQ(object.GetView(), nullptr);
    EXPECT_EQ(object.GetTemplatePart(), CDrawObject::kBodyPart);
}

// The link is written where the version stores it, as it is read.
TEST(DrawObjectTest, TheRecordHeadIsWrittenInItsOrder) {
    struct Case {
        int32_t version;
        std::vector<int32_t> expected;
    };
    // Version 22 puts the link 5 between the flag 1 and the object's own 77. The sides are stored
    // as width and height, not as right and bottom. The records that the reading tests load lack
    // the leading 0, so a reader has to take it off before calling Serialize().
    const Case cases[] = {{22, {0, 100, 100, 40, 30, 1, 5, 77}}, {2, {0, 100, 100, 40, 30, 1, 77}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto object = Placed();
        object->SetLink(5);
        object->value = 77;
        CPrintDatablock block;
        ASSERT_TRUE(object->Serialize(block, c.version, true));
        // Has to stop the test on a mismatch: the vector is sized from the expected values, but
        // the copy below takes its length from the block.
        ASSERT_EQ(block.GetLength(), c.expected.size() * 4);
        std::vector<int32_t> written(c.expected.size());
        std::memcpy(written.data(), block.GetData(), block.GetLength());
        EXPECT_EQ(written, c.expected);
    }
}

// The link is stored only by versions 3 to 999; a negative side reads as 10.
TEST(DrawObjectTest, TheRecordHeadIsReadByVersion) {
    struct Case {
        int32_t version;
        bool link;
    };
    for (const Case c :
         {Case{2, false}, Case{3, true}, Case{22, true}, Case{999, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.version);
        std::vector<int32_t> record = {11, 12, -5, 40, 1};
        if (c.link) {
            record.push_back(6);
        }
        record.push_back(88);  // the kind's own first value
        CPrintDatablock block = Loaded(record);
        TestObject object(Context(), CDrawObject::kText);
        ASSERT_TRUE(object.Serialize(block, c.version, false));
        // The width of -5 became 10, so the right edge is 11 + 10 = 21; the height of 40 is kept,
        // giving 12 + 40 = 52.
        EXPECT_EQ(object.GetRect(), (ZRect{11, 12, 21, 52}));
        EXPECT_EQ(object.GetLink(), c.link ? 6 : 0);
        EXPECT_EQ(object.value, 88);
        // Nothing may be left over: a link read or skipped in the wrong version would shift the
        // values after it.
        EXPECT_EQ(block.GetPosition(), block.GetLength());
    }
    CPrintDatablock negativeHeight = Loaded({0, 0, 20, -1, 1, 0, 0});
    TestObject object(Context(), CDrawObject::kText);
    object.Serialize(negativeHeight, 22, false);
    EXPECT_EQ(object.GetHeight(), 10);
}

// The block ends after the width, so the height is the first value missing, and Serialize() has to
// report that by its result.
TEST(DrawObjectTest, ACutRecordHeadFails) {
    CPrintDatablock block = Loaded({11, 12, 30});
    TestObject object(Context(), CDrawObject::kText);
    EXPECT_FALSE(object.Serialize(block, 22, false));
}

// Handles come before the inside, so a point in the box need not mean a move. A square includes
// its left and top edges only: the one at (140, 130) covers 136 to 143 across and 126 to 133 down.
// The left-middle square covers 111 to 118 down, so (99, 110) just misses it.
TEST(DrawObjectTest, HitTestNamesTheFirstHandleInTheTableOrder) {
    const auto object = Placed();
    struct Case {
        ZPoint point;
        int code;
    };
    const Case cases[] = {
        {{140, 130}, CDrawObject::kBottomRight},
        {{136, 126}, CDrawObject::kBottomRight},  // inside the object, within the square
        {{143, 133}, CDrawObject::kBottomRight},
        {{144, 134}, CDrawObject::kOutside},  // the square's right and bottom are outside it
        {{120, 130}, CDrawObject::kBottomMiddle},
        {{100, 130}, CDrawObject::kBottomLeft},
        {{97, 112}, CDrawObject::kLeftMiddle},
        {{96, 96}, CDrawObject::kTopLeft},
        {{121, 103}, CDrawObject::kTopMiddle},  // within 4 of the top's middle, not a move
        {{140, 100}, CDrawObject::kTopRight},
        {{143, 118}, CDrawObject::kRightMiddle},
        {{110, 110}, CDrawObject::kMove},
        {{99, 110}, CDrawObject::kOutside},
        {{150, 150}, CDrawObject::kOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(object->HitTest(c.point), c.code);
    }
}

TEST(DrawObjectTest, OnSharedCornersTheLowerCodeWins) {
    // 8 × 8: every square overlaps its neighbours.
    TestObject small(Context(), CDrawObject::kText);
    // SetSize() accepts sides below the minimum that Resize() keeps. With the object at (0, 0),
    // the bottom-right square covers 4 to 11 both ways and the bottom-middle one 0 to 7 across, so
    // (5, 5) lies in both.
    small.SetSize(8, 8);
    EXPECT_EQ(small.HitTest({5, 5}), CDrawObject::kBottomRight);   // also bottom- and right-middle
    EXPECT_EQ(small.HitTest({1, 6}), CDrawObject::kBottomMiddle);  // also bottom-left
    EXPECT_EQ(small.HitTest({1, 1}), CDrawObject::kLeftMiddle);    // also top-left and -middle
    EXPECT_EQ(small.HitTest({1, -2}), CDrawObject::kTopLeft);      // also top-middle
}

// A handle moves just the edges in its name, and the opposite edges stay. An edge dragged closer
// than 14 to its opposite, or past it, stops 14 away: a right edge dragged to 105 ends at 100 + 14
// = 114. A middle handle ignores the other coordinate, and kMove changes nothing.
TEST(DrawObjectTest, ResizeMovesTheNamedEdgesAndKeepsTheMinimum) {
    struct Case {
        int handle;
        ZPoint to;
        ZRect rect;
    };
    const Case cases[] = {
        {CDrawObject::kBottomRight, {160, 150}, {100, 100, 160, 150}},
        {CDrawObject::kBottomRight, {105, 105}, {100, 100, 114, 114}},
        {CDrawObject::kBottomMiddle, {0, 200}, {100, 100, 140, 200}},
        {CDrawObject::kLeftMiddle, {90, 0}, {90, 100, 140, 130}},
        // Past the opposite edge: 14 wide, the right edge where it was.
        {CDrawObject::kLeftMiddle, {200, 0}, {126, 100, 140, 130}},
        {CDrawObject::kTopLeft, {50, 50}, {50, 50, 140, 130}},
        {CDrawObject::kTopLeft, {500, 500}, {126, 116, 140, 130}},
        {CDrawObject::kTopMiddle, {0, 200}, {100, 116, 140, 130}},
        {CDrawObject::kBottomLeft, {0, 0}, {0, 100, 140, 114}},
        {CDrawObject::kTopRight, {120, 90}, {100, 90, 120, 130}},
        {CDrawObject::kRightMiddle, {50, 0}, {100, 100, 114, 130}},
        {CDrawObject::kMove, {0, 0}, {100, 100, 140, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        auto object = Placed();
        object->Resize(c.to, nullptr, c.handle);
        EXPECT_EQ(object->GetRect(), c.rect);
        EXPECT_EQ(object->GetBounds(),
                  (ZRect{c.rect.left - 4, c.rect.top - 4, c.rect.right + 4, c.rect.bottom + 4}));
    }
    for (int handle = 0; handle < 8; ++handle) {
        auto object = Placed();
        // Dragging to the origin pulls the right and bottom edges past their opposites, where the
        // minimum applies; the left and top edges only make the object larger.
        object->Resize({0, 0}, nullptr, handle);
        EXPECT_GE(object->GetWidth(), CDrawObject::kMinSide) << handle;
        EXPECT_GE(object->GetHeight(), CDrawObject::kMinSide) << handle;
    }
}

TEST(DrawObjectTest, ScaleMovesTheCornerAndKeepsTheSize) {
    TestObject object(Context(), CDrawObject::kText);
    object.MoveTo({100, 40});
    // The factors are changes relative to the present corner: 100 + 0.5 × 100 = 150, and 0 leaves
    // y at 40. The sides stay 35, so the rectangle ends at 185 and 75.
    object.Scale(0.5f, 0.0f);
    EXPECT_EQ(object.GetRect(), (ZRect{150, 40, 185, 75}));
    object.Scale(-0.1f, 0.25f);
    EXPECT_EQ(object.GetX(), 135);  // 150 - 15
    EXPECT_EQ(object.GetY(), 50);
}

TEST(DrawObjectTest, BoundsAndTheRepaintedAreaFollowTheSelection) {
    FakeDesignerWindow designer;
    auto object = Placed(&designer);
    // Unselected, the area reaches 4 beyond each edge; selecting adds another 4, so 100 becomes 92
    // and 140 becomes 148.
    EXPECT_EQ(object->GetInvalidRect(), (ZRect{96, 96, 144, 134}));
    EXPECT_TRUE(object->Contains({96, 96}));
    EXPECT_FALSE(object->Contains({144, 100}));
    object->Select(true);
    EXPECT_EQ(object->GetInvalidRect(), (ZRect{92, 92, 148, 138}));
    object->Invalidate();
    ASSERT_EQ(designer.invalidated.size(), 1u);
    EXPECT_EQ(designer.invalidated[0], (ZRect{92, 92, 148, 138}));

    Placed()->Invalidate();  // no designer window: nothing happens
}

TEST(DrawObjectTest, TheSelectionIsDrawnOnScreenOnly) {
    CSelectionBitmaps strips{ZBitmap(64, 4), ZBitmap(4, 64)};
    struct Case {
        const char* name;
        bool selected;
        bool withStrips;
        bool printing;
        ZSize size;
        bool frame;
        bool handles;
    };
    // The frame needs the strips, a screen, and either a selection or a small side; a width of 14
    // still counts as small beside a height of 40. Handles and strips are drawn for a selection
    // only, so small unselected objects get the bare frame.
    const Case cases[] = {
        {"selected on screen", true, true, false, {40, 30}, true, true},
        {"selected on paper", true, true, true, {40, 30}, false, false},
        {"selected without strips", true, false, false, {40, 30}, false, false},
        {"not selected", false, true, false, {40, 30}, false, false},
        {"small on screen", false, true, false, {10, 10}, true, false},
        {"small on paper", false, true, true, {10, 10}, false, false},
        {"narrow on screen", false, true, false, {14, 40}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Placed();
        object->SetSize(c.size.cx, c.size.cy);
        if (c.withStrips) {
            object->SetSelectionBitmaps(&strips);
        }
        object->Select(c.selected);
        ZRecordingDC dc;
        dc.SetPrinting(c.printing);
        // The qualified call runs the base class drawing alone, without virtual dispatch to
        // TestObject.
        object->CDrawObject::Draw(&dc, false, 1);
        const auto frames = dc.CallsOf("FrameRect(");
        if (c.frame) {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0], "FrameRect(99,99," + std::to_string(101 + c.size.cx) + "," +
                                     std::to_string(101 + c.size.cy) + ",0x000000)");
        } else {
            EXPECT_TRUE(frames.empty());
        }
        EXPECT_EQ(dc.CallsOf("Rectangle(").size(), c.handles ? 8u : 0u);
        EXPECT_EQ(dc.CallsOf("DrawBitmap(").size(), c.handles ? 4u : 0u);
        // The pen is put back.
        EXPECT_EQ(dc.GetPen(), ZPen{});
    }
}

TEST(DrawObjectTest, HandlesAreDrawnCornersFirst) {
    CSelectionBitmaps strips{ZBitmap(64, 4), ZBitmap(4, 64)};
    auto object = Placed();
    object->SetSelectionBitmaps(&strips);
    object->Select(true);
    ZRecordingDC dc;
    object->CDrawObject::Draw(&dc, false, 1);
    // Corners run clockwise from the top left, then come the top, bottom, left and right middles.
    // Each square is its point plus and minus 4: the left middle, at 115 down, gives 111 to 119.
    EXPECT_EQ(
        dc.CallsOf("Rectangle("),
        (std::vector<std::string>{"Rectangle(96,96,104,104)", "Rectangle(136,96,144,104)",
                                  "Rectangle(136,126,144,134)", "Rectangle(96,126,104,134)",
                                  "Rectangle(116,96,124,104)", "Rectangle(116,126,124,134)",
                                  "Rectangle(96,111,104,119)", "Rectangle(136,111,144,119)"}));
    const auto drawn = dc.CallsOf("DrawBitmap(");
    ASSERT_EQ(drawn.size(), 4u);
    // With position 0, rfind() can match only at the start, so this compares a prefix and leaves
    // the call's last arguments open. The strips are bands 4 thick around the object, the top one
    // from 95 to 99.
    EXPECT_EQ(drawn[0].rfind("DrawBitmap(64x4,95,95,145,99", 0), 0u) << drawn[0];
    EXPECT_EQ(drawn[1].rfind("DrawBitmap(64x4,95,131,144,135", 0), 0u) << drawn[1];
    EXPECT_EQ(drawn[2].rfind("DrawBitmap(4x64,141,96,145,134", 0), 0u) << drawn[2];
    EXPECT_EQ(drawn[3].rfind("DrawBitmap(4x64,95,96,99,134", 0), 0u) << drawn[3];
}
