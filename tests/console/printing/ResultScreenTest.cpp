/*
 * Covers a result screen from its stored record to its drawing. The screen keeps its own objects
 * front to back and can also show a shared list that it does not own; walking, drawing and
 * reordering deal with both. Records are written into a datablock and read back by version, and
 * drawing is compared with the calls a recording device collected. Designer window and workspace
 * may be null for tests that only store or reorder, but drawing needs the window, and the bands
 * come from the workspace's paper.
 */
#include "console/printing/ResultScreen.h"

#include "console/printing/PrintDatablock.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/printing/PrintingFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TestObject> Object(int32_t value, ZPoint at, ZSize size = {35, 35}) {
    auto object = std::make_unique<TestObject>(CDrawObjectContext{}, CDrawObject::kText);
    object->value = value;
    object->MoveTo(at);
    object->SetSize(size.cx, size.cy);
    return object;
}

// The values each object draws, in drawing order.
std::vector<std::string> DrawnObjects(const ZRecordingDC& dc) {
    std::vector<std::string> drawn;
    for (const std::string& call : dc.CallsOf("TextOut(")) {
        // Cuts the call at its first quote, so what remains is the quoted text with the closing
        // bracket, such as "object 2"). The expected strings below carry that bracket too.
        drawn.push_back(call.substr(call.find('"')));
    }
    return drawn;
}

// The screen's own objects front to back by their values.
std::vector<int32_t> Values(CResultScreen& screen) {
    std::vector<int32_t> values;
    // The walk's position is kept in the screen itself, so two walks over the same screen must not
    // be mixed.
    for (CDrawObject* object = screen.GetFirstObject(); object != nullptr;
         object = screen.GetNextObject()) {
        // The cast holds because the tests' objects come from Object or from a factory where
        // TestKinds registered TestObject.
        values.push_back(static_cast<TestObject*>(object)->value);
    }
    return values;
}

// Text and line are the kinds registered here, so every other kind counts as not built, which
// several tests rely on. The designer and the workspace are members and so outlive the screens,
// which are local to the test bodies and keep pointers to them.
class ResultScreenTest : public ::testing::Test {
protected:
    TestKinds kinds{{CDrawObject::kText, CDrawObject::kLine}};
    EnglishLanguage english;
    FakeDesignerWindow designer;
    FakeWorkspace workspace;
};

}  // namespace

TEST_F(ResultScreenTest, TheBandsFollowThePaper) {
    const CResultScreen portrait(nullptr, nullptr, nullptr, &designer, &workspace);
    EXPECT_EQ(portrait.GetPageRect(), (ZRect{100, 20, 777, 978}));
    EXPECT_EQ(portrait.GetHeaderBand(), (ZRect{100, 20, 777, 95}));
    // The header is 75 units high, from 20 to 95, and the footer begins 70 above the page's
    // bottom: 978 - 70 = 908. In landscape the same rule gives 697 - 70 = 627.
    EXPECT_EQ(portrait.GetFooterBand(), (ZRect{100, 908, 777, 978}));

    workspace.format.SetOrientationAndPaper(CPageFormat::kLandscape, 9);
    const CResultScreen landscape(nullptr, nullptr, nullptr, &designer, &workspace);
    EXPECT_EQ(landscape.GetPageRect(), (ZRect{100, 20, 1058, 697}));
    EXPECT_EQ(landscape.GetHeaderBand(), (ZRect{100, 20, 1058, 95}));
    EXPECT_EQ(landscape.GetFooterBand(), (ZRect{100, 627, 1058, 702}));
}

TEST_F(ResultScreenTest, AVersion22RecordHasItsBytesAndKeepsTheOrder) {
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.SetGroup(1);
    screen.SetName("Results");
    screen.SetDisplayTime(30);
    screen.AddObject(Object(2, {110, 120}));
    // Added last and therefore in front, so Values gives 1 before 2.
    screen.AddObject(Object(1, {200, 300}, {50, 40}));
    CPrintDatablock block;
    ASSERT_TRUE(screen.Serialize(block, 22, true));
    // Numbers are four bytes, low byte first: 110 is 6E000000 and 300 is 2C010000. The objects are
    // stored from back to front, so a reader that puts each new one in front ends with the
    // original order.
    EXPECT_EQ(Hex(block),
              "01000000"
              "07526573756C7473"  // "Results"
              "0080FF00"          // background
              "1E000000"          // display time
              "02000000"          // objects
              "00000000"          // full screen
              "01000000"          // enabled
              "0100000001000000"  // display flags
              "00000000"          // display value
              // the back object first: kind, x, y, width, height, flag, link, its value
              "00000000"
              "6E000000"
              "78000000"
              "23000000"
              "23000000"
              "01000000"
              "00000000"
              "02000000"
              "00000000"
              "C8000000"
              "2C010000"
              "32000000"
              "28000000"
              "01000000"
              "00000000"
              "01000000");

    CResultScreen read(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Set beforehand to show that a successful read clears it; otherwise a freshly loaded template
    // would look edited.
    read.SetChanged(true);
    CPrintDatablock loaded = Loaded(block);
    ASSERT_TRUE(read.Serialize(loaded, 22, false));
    EXPECT_EQ(Values(read), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(read.GetName(), "Results");
    EXPECT_EQ(read.GetGroup(), 1);
    EXPECT_EQ(read.GetDisplayTime(), 30);
    EXPECT_FALSE(read.IsChanged());
    EXPECT_EQ(read.GetFirstObject()->GetRect(), (ZRect{200, 300, 250, 340}));
    EXPECT_EQ(static_cast<TestObject*>(read.GetFirstObject())->madeFrom, "record");
    EXPECT_EQ(read.GetFirstObject()->GetTemplatePart(), CDrawObject::kBodyPart);
}

// Fields joined the record with later versions, so the reader must skip those its version lacks
// and leave their defaults: enabled, both display flags 1 and display value 0. Reading one too
// many would take bytes of the first object instead.
TEST_F(ResultScreenTest, OlderRecordsReadTheFieldsOfTheirVersion) {
    struct Case {
        int32_t version;
        bool enabled;  // stored from version 1
        bool display;  // stored from version 2
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        SCOPED_TRACE(c.version);
        CPrintDatablock written;
        written.PutInt32(4).PutString("Grid").PutUInt32(0x00123456).PutInt32(0);
        written.PutInt32(1).PutInt32(1);
        if (c.enabled) {
            written.PutInt32(0);
        }
        if (c.display) {
            written.PutInt32(0).PutInt32(5).PutUInt32(9);
        }
        // One object without a link: versions below 3 have none.
        written.PutInt32(-1).PutInt32(10).PutInt32(20).PutInt32(30).PutInt32(40).PutInt32(1);
        written.PutInt32(42);
        CPrintDatablock block = Loaded(written);
        CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(screen.Serialize(block, c.version, false));
        // Nothing may be left over: a skipped or doubled field would show here even if the values
        // happened to look right.
        EXPECT_EQ(block.GetPosition(), block.GetLength());
        EXPECT_EQ(screen.GetBackground(), 0x00123456u);
        EXPECT_TRUE(screen.IsFullScreen());
        EXPECT_EQ(screen.IsEnabled(), !c.enabled);
        EXPECT_EQ(screen.GetDisplayFlag(0), c.display ? 0 : 1);
        EXPECT_EQ(screen.GetDisplayFlag(1), c.display ? 5 : 1);
        EXPECT_EQ(screen.GetDisplayValue(), c.display ? 9u : 0u);
        EXPECT_EQ(Values(screen), (std::vector<int32_t>{42}));
        EXPECT_EQ(screen.GetFirstObject()->GetKind(), CDrawObject::kText);
    }
}

// Records carry no length: an object that cannot be read fails the whole screen, which keeps
// nothing of it.
TEST_F(ResultScreenTest, ARecordThatCannotBeReadFailsTheScreen) {
    struct Case {
        const char* name;
        int32_t secondKind;
        int32_t count;
        uint32_t cut;  // bytes left off the end
    };
    const Case cases[] = {
        {"lap chart", CDrawObject::kLapchart, 2, 0},
        {"unused kind", 4, 2, 0},
        {"unknown kind", 99, 2, 0},
        {"kind not built", CDrawObject::kTable, 2, 0},
        {"more objects than held", CDrawObject::kLine, 3, 0},
        {"count over the cap", CDrawObject::kLine, CResultScreen::kMaxObjects + 1, 0},
        {"negative count", CDrawObject::kLine, -1, 0},
        {"cut in an object", CDrawObject::kLine, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintDatablock written;
        written.PutInt32(1).PutString("").PutUInt32(0).PutInt32(0).PutInt32(c.count).PutInt32(0);
        written.PutInt32(1).PutInt32(1).PutInt32(1).PutUInt32(0);
        for (const int32_t kind : {CDrawObject::kText, c.secondKind}) {
            written.PutInt32(kind).PutInt32(0).PutInt32(0).PutInt32(20).PutInt32(20);
            written.PutInt32(1).PutInt32(0).PutInt32(7);
        }
        CPrintDatablock block = Loaded(written);
        block.SetSize(block.GetLength() - c.cut);
        CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
        // An object from before the read, to show that a failed read empties the list as well
        // instead of leaving old content that looks like the result.
        screen.AddObject(Object(5, {0, 0}));
        screen.SetChanged(true);
        EXPECT_FALSE(screen.Serialize(block, 22, false));
        EXPECT_TRUE(block.Failed());
        EXPECT_TRUE(screen.GetOwnObjects().empty());
        // The changed mark stays set: only a read that succeeds clears it.
        EXPECT_TRUE(screen.IsChanged());
    }
}

TEST_F(ResultScreenTest, TransientObjectsAreNotWritten) {
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.AddObject(Object(1, {0, 0}));
    auto child = Object(2, {0, 0});
    child->transient = true;
    screen.AddObject(std::move(child));
    CPrintDatablock block;
    screen.Serialize(block, 22, true);
    CPrintDatablock loaded = Loaded(block);
    CResultScreen read(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Succeeding here also proves the stored count. Had it included the transient object, the
    // reader would have looked for a second record and failed at the end of the data.
    ASSERT_TRUE(read.Serialize(loaded, 22, false));
    EXPECT_EQ(Values(read), (std::vector<int32_t>{1}));
}

TEST_F(ResultScreenTest, ClearResetsTheDisplayValues) {
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.AddObject(Object(1, {0, 0}));
    // The values set from here on differ from the defaults, so each check after Clear can fail on
    // its own. The name is not among the things that are reset.
    screen.SetFullScreen(true);
    screen.SetEnabled(false);
    screen.SetDisplayFlag(0, 0);
    screen.SetDisplayFlag(1, 0);
    screen.SetBackground(0x123456);
    screen.SetDisplayValue(7);
    screen.SetName("kept");
    screen.Clear();
    EXPECT_TRUE(screen.GetOwnObjects().empty());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_TRUE(screen.IsEnabled());
    EXPECT_EQ(screen.GetDisplayFlag(0), 1);
    EXPECT_EQ(screen.GetDisplayFlag(1), 1);
    EXPECT_EQ(screen.GetBackground(), CResultScreen::kDefaultBackground);
    EXPECT_EQ(screen.GetDisplayValue(), 0u);
    EXPECT_EQ(screen.GetName(), "kept");
}

TEST_F(ResultScreenTest, BandsAreOutlinedOnlyWhileEditingOnScreen) {
    struct Case {
        bool editing;
        bool printing;
        bool outlined;
    };
    for (const Case c :
         {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(std::to_string(c.editing) + "/" + std::to_string(c.printing));
        designer.editing = c.editing;
        CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
        ZRecordingDC dc;
        dc.SetPrinting(c.printing);
        screen.Draw(dc);
        if (c.outlined) {
            // The last two calls put back a white brush and a solid pen, so the null brush and the
            // outline pen do not leak into what is drawn next.
            EXPECT_EQ(dc.Calls(), (std::vector<std::string>{
                                      "SelectPen(1,1,0x000000)", "SelectBrush(null)",
                                      "Rectangle(100,20,777,95)", "Rectangle(100,908,777,978)",
                                      "SelectBrush(0xFFFFFF)", "SelectPen(0,1,0x000000)"}));
        } else {
            // No calls at all, not even a page number, since the workspace has a single screen by
            // default.
            EXPECT_TRUE(dc.Calls().empty());
        }
    }
    // A screen without a designer window draws nothing.
    CResultScreen alone(nullptr, nullptr, nullptr, nullptr, &workspace);
    alone.AddObject(Object(1, {0, 0}));
    ZRecordingDC dc;
    alone.Draw(dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(ResultScreenTest, ThePageNumberShowsWithMoreThanOneScreen) {
    designer.editing = false;
    struct Case {
        int32_t screens;
        bool show;
        bool printing;
        std::string text;
    };
    const Case cases[] = {
        {1, true, false, ""},
        {3, true, false, "DrawText(\"Page 2/3\",677,958,777,978,0x24)"},
        {3, true, true, "DrawText(\"Page 2/3\",1154,1876,1354,1916,0x24)"},
        {3, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        workspace.screenCount = c.screens;
        CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
        screen.SetPageNumber(2);
        screen.SetShowPageNumber(c.show);
        ZRecordingDC dc;
        dc.SetPrinting(c.printing);
        screen.Draw(dc);
        const auto texts = dc.CallsOf("DrawText(");
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty());
            // Leaves before the checks below, which take front() of lists that need at least one
            // call in them.
            continue;
        }
        EXPECT_EQ(texts, std::vector<std::string>{c.text});
        EXPECT_EQ(dc.CallsOf("SetTextColor(").front(), "SetTextColor(0x000000)");
        // Arial 8 points in designer units (82 to the inch).
        EXPECT_EQ(dc.CallsOf("SelectFont(").front(), "SelectFont(\"Arial\",9px,400)");
        EXPECT_EQ(designer.renderer.GetMode(), CResultScreen::kPageNumberMode);
    }
}

TEST_F(ResultScreenTest, SharedObjectsAreDrawnFirstEachListBackToFront) {
    designer.editing = false;
    // Declared before the screen, which keeps a pointer to it and must not outlive it.
    CDrawObjectList shared;
    shared.push_back(Object(11, {0, 0}));  // front
    shared.push_back(Object(12, {0, 0}));
    CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
    screen.SetSharedObjects(&shared);
    screen.AddObject(Object(2, {0, 0}));
    screen.AddObject(Object(1, {0, 0}));  // front
    ZRecordingDC dc;
    screen.Draw(dc);
    // Later calls paint over earlier ones, so each list is drawn from its back, and the screen's
    // own objects end up above the shared ones. The walk below runs the other way, from the
    // topmost object down.
    EXPECT_EQ(DrawnObjects(dc), (std::vector<std::string>{"\"object 12\")", "\"object 11\")",
                                                          "\"object 2\")", "\"object 1\")"}));
    EXPECT_EQ(Values(screen), (std::vector<int32_t>{1, 2, 11, 12}));
}

TEST_F(ResultScreenTest, ObjectsMoveWithinTheListThatHoldsThem) {
    CDrawObjectList shared;
    shared.push_back(Object(11, {0, 0}));
    shared.push_back(Object(12, {0, 0}));
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.SetSharedObjects(&shared);
    screen.AddObject(Object(2, {0, 0}));
    screen.AddObject(Object(1, {0, 0}));

    screen.BringToFront(shared.back().get());
    // Object 12 comes to the front of the shared list but stays behind the screen's own objects:
    // moving never carries an object from one list to the other.
    EXPECT_EQ(Values(screen), (std::vector<int32_t>{1, 2, 12, 11}));
    screen.SendToBack(screen.GetOwnObjects().front().get());
    EXPECT_EQ(Values(screen), (std::vector<int32_t>{2, 1, 12, 11}));
    const auto stranger = Object(99, {0, 0});
    // An object in neither list is ignored when moved, and removing it returns null, so it still
    // belongs to the test.
    screen.BringToFront(stranger.get());
    EXPECT_EQ(screen.RemoveObject(stranger.get()), nullptr);
    EXPECT_EQ(Values(screen), (std::vector<int32_t>{2, 1, 12, 11}));

    // Removal works on the shared list as well and hands the object over, so the caller decides
    // how long it lives.
    std::unique_ptr<CDrawObject> removed = screen.RemoveObject(shared.front().get());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(static_cast<TestObject*>(removed.get())->value, 12);
    EXPECT_EQ(Values(screen), (std::vector<int32_t>{2, 1, 11}));

    CResultScreen empty(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.GetFirstObject(), nullptr);
    // Asking for the next object without any is allowed and gives null, so a walk over an empty
    // screen ends at once.
    EXPECT_EQ(empty.GetNextObject(), nullptr);
}

TEST_F(ResultScreenTest, ScalingAndFontsReachTheOwnObjects) {
    CDrawObjectList shared;
    shared.push_back(Object(11, {100, 100}));
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.SetSharedObjects(&shared);
    screen.AddObject(Object(1, {100, 40}));
    screen.ScaleObjects(0.5f, 0.0f);
    // The factor is an increase, not a multiple: 100 + 100 * 0.5 = 150, and a factor of 0 leaves y
    // at 40. Only the position changes; the size stays 35 by 35.
    EXPECT_EQ(screen.GetOwnObjects().front()->GetRect(), (ZRect{150, 40, 185, 75}));
    EXPECT_EQ(shared.front()->GetX(), 100);

    screen.SetFont("DejaVu Serif", 0);
    EXPECT_EQ(static_cast<TestObject*>(screen.GetOwnObjects().front().get())->face, "DejaVu Serif");
    // The font reaches the page number too, which is not an object of the list.
    EXPECT_EQ(screen.GetPageNumberFont().face, "DejaVu Serif");
}

// A new object is kept inside the band it was made in and never turns over.
TEST_F(ResultScreenTest, CreateObjectMakesTheToolsKindInItsBand) {
    struct Case {
        const char* name;
        int tool;
        ZPoint at;
        int32_t part;
        ZRect rect;
    };
    // A new object is 35 by 35 and must end one unit before the band does. From y 70 it would
    // reach 105, but the header ends at 95, so its bottom becomes 94. In the corner just 6 by 7
    // units would be left; the object keeps 14 by 14 and its start moves back to 776 - 14 = 762
    // and 977 - 14 = 963.
    const Case cases[] = {
        {"text in the header", CResultScreen::kTextTool, {150, 40}, 0, {150, 40, 185, 75}},
        {"header's bottom", CResultScreen::kTextTool, {150, 70}, 0, {150, 70, 185, 94}},
        {"line in the footer", CResultScreen::kLineTool, {700, 960}, 1, {700, 960, 735, 977}},
        // Too near the corner for the smallest object: it moves in.
        {"footer's corner", CResultScreen::kLineTool, {770, 970}, 1, {762, 963, 776, 977}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
        screen.SetPageNumber(3);
        // An object already on the screen, so that the check on front() shows the new one was put
        // before it and not merely added.
        screen.AddObject(Object(1, {0, 0}));
        CDrawObject* object = screen.CreateObject(c.tool, c.at.x, c.at.y);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(screen.GetOwnObjects().front().get(), object);
        EXPECT_EQ(object->GetTemplatePart(), c.part);
        EXPECT_EQ(object->GetRect(), c.rect);
        EXPECT_TRUE(object->IsSelected());
        // The link takes the number of the page the object was made on.
        EXPECT_EQ(object->GetLink(), 3);
        EXPECT_EQ(static_cast<TestObject*>(object)->madeFrom, "tool");
        EXPECT_EQ(object->GetSelectionBitmaps() != nullptr, true);
        // The new object is held by its bottom right corner, the one opposite the point where it
        // was placed.
        EXPECT_EQ(screen.GetGrip(), CDrawObject::kBottomRight);
        EXPECT_EQ(screen.GetHoverState(), 1);
    }
    CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
    // An unknown tool number and a tool whose kind is not registered end alike: null is returned
    // and the list stays empty, so callers must check the result.
    EXPECT_EQ(screen.CreateObject(7, 150, 40), nullptr);
    EXPECT_EQ(screen.CreateObject(CResultScreen::kTableTool, 150, 40), nullptr);  // not built
    EXPECT_TRUE(screen.GetOwnObjects().empty());
}
