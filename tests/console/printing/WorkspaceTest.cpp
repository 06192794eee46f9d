// The workspace's template file: its bytes, older versions read by their gates, files it refuses
// whole, the paper's scale, and the screens it keeps.
#include "console/printing/Workspace.h"

#include "console/controls/RMListCtrl.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/ResultScreen.h"
#include "console/printing/Table.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/printing/WorkspaceFixture.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length is passed along with the pointer because the bytes hold zeros, at which a plain C
// string would stop.
std::string BlockBytes(const CPrintDatablock& block) {
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
}

// Goes through PutString, so the result carries the block's own framing of a string. An empty name
// therefore comes out as the single byte 00, as the expected header and footer files below spell
// it.
std::string HexText(const std::string& text) {
    CPrintDatablock block;
    block.PutString(text);
    return Hex(block);
}

// A results table of three columns.
std::unique_ptr<CTable> ThreeColumnTable() {
    auto table = std::make_unique<CTable>(CDrawObjectContext{});
    table->MoveTo({150, 200});
    table->SetSize(300, 180);
    table->viewName = "lgView_Results";
    table->title = "Results";
    // Cleared so that exactly the three columns below remain, whatever a new table starts with.
    // The tests count on column 0 having the title "Pos".
    table->Columns().clear();
    for (const auto& [key, title, width] :
         {std::tuple{"lgHeader_Pos", "Pos", 30}, std::tuple{"lgHeader_No", "No.", 40},
          std::tuple{"lgHeader_Name", "Name", 120}}) {
        CTableColumn column;
        column.key = key;
        column.title = title;
        column.displayText = title;
        column.width = width;
        table->Columns().push_back(column);
    }
    return table;
}

// A template of an older version, written field by field as that version holds them: test
// objects of the values shared, and a screen for each own value.
struct OldTemplate {
    uint32_t version = 22;
    std::string header;
    std::string footer;
    uint32_t width = 210;
    uint32_t height = 297;
    int32_t landscape = 0;
    uint16_t paper = 9;
    std::array<int32_t, 4> selection{5, 6, 7, 8};
    std::vector<int32_t> shared;
    std::vector<int32_t> screens;

    // Each gate adds a field from the version that introduced it, so an older version gives a
    // shorter file. Version 8 holds the version, the page size and the screens. Version 22 with
    // empty names has 4 + 1 + 1 bytes and then 30 of page and selection (8 size, 4 orientation, 2
    // paper, 16 selection), which puts the object count at byte 36.
    std::string Bytes() const {
        const auto v = static_cast<int32_t>(version);
        CPrintDatablock block;
        block.PutUInt32(version);
        if (version >= 18) {
            block.PutString(header).PutString(footer);
        }
        block.PutUInt32(width).PutUInt32(height);
        if (version >= 12) {
            block.PutInt32(landscape);
        }
        if (version >= 17) {
            block.PutUInt16(paper);
        }
        if (version >= 9) {
            block.PutUInt32(selection[0]).PutUInt32(selection[1]).PutUInt32(selection[2]);
        }
        if (version >= 10) {
            block.PutInt32(selection[3]);
        }
        if (version >= 11) {
            block.PutInt32(static_cast<int32_t>(shared.size()));
            for (const int32_t value : shared) {
                // The version goes into Serialize as well, so the objects are written in the form
                // of the same version as the file around them.
                Placed(value, CDrawObject::kBodyPart)->Serialize(block, v, true);
            }
        }
        // The last screen first.
        block.PutInt32(static_cast<int32_t>(screens.size()));
        // Walks backwards, so screens {1, 2} are written as 2 and then 1. A workspace that reads
        // them correctly shows 1 on its first screen.
        for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
            const int32_t value = *it;
            CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
            screen.SetName("Screen of " + std::to_string(value));
            screen.AddObject(Placed(value, CDrawObject::kBodyPart));
            screen.Serialize(block, v, true);
        }
        return BlockBytes(block);
    }
};

// The shared objects' values, oldest first.
std::vector<int32_t> SharedValues(const CWorkspace& workspace) {
    // The workspace keeps the newest object at the front, hence the reverse walk: objects added as
    // 1, 2, 3 come out as 1, 2, 3. Tables fail the cast and are skipped, so a result of {9} does
    // not mean that a single object is there.
    std::vector<int32_t> values;
    for (auto it = workspace.GetObjects().rbegin(); it != workspace.GetObjects().rend(); ++it) {
        if (const auto* object = dynamic_cast<const TestObject*>(it->get())) {
            values.push_back(object->value);
        }
    }
    return values;
}

// The value of each screen's first own object, first screen first; -1 for an empty screen.
std::vector<int32_t> ScreenValues(const CWorkspace& workspace) {
    std::vector<int32_t> values;
    for (int32_t n = 0; n < workspace.GetScreenCount(); ++n) {
        const CDrawObjectList& own = workspace.GetScreen(n)->GetOwnObjects();
        // The cast is unchecked, so the first own object of each screen must be a TestObject. The
        // tests here put nothing else on a screen.
        values.push_back(own.empty() ? -1 : static_cast<const TestObject&>(*own.front()).value);
    }
    return values;
}

class WorkspaceTest : public WorkspaceFixture {
protected:
    // What the server holds under the name, as hexadecimal.
    std::string StoredHex(const std::string& name) {
        const std::string bytes = Stored(name);
        CPrintDatablock block;
        block.Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return Hex(block);
    }
};

}  // namespace

// Pins the file format byte by byte, then reads the files into a second workspace and saves them
// again. Equal bytes after the round trip show that reading and writing agree on each field.
TEST_F(WorkspaceTest, AVersion22TemplateHasItsBytesAndSavesAgainUnchanged) {
    workspace->SetHeaderName("Print\\A4\\Head.pmt");
    workspace->SetFooterName("Print\\A4\\Foot.pmt");
    // An object of the header part belongs in the header's own file. It must turn up in Head.pmt
    // and be missing from Results.pmt, which is checked below.
    workspace->AddObject(Placed(9, CDrawObject::kHeaderPart, {120, 30}));
    std::unique_ptr<CTable> made = ThreeColumnTable();
    // The reference is taken before the move. Moving the unique_ptr hands over ownership but
    // leaves the table at its address, so it stays usable as long as the workspace keeps the
    // object.
    CTable& table = *made;
    workspace->AddObject(std::move(made));
    workspace->AddScreen();
    workspace->AddScreen();
    workspace->GetScreen(0)->AddObject(Placed(1, CDrawObject::kBodyPart));
    workspace->GetScreen(1)->AddObject(Placed(2, CDrawObject::kBodyPart));
    designer.modified = true;
    ASSERT_TRUE(workspace->Save("Print\\A4\\Results.pmt"));
    EXPECT_TRUE(designer.modified) << "changed until the server has the files";
    Answer();
    EXPECT_FALSE(designer.modified);

    // The expected records come from Serialize itself. The test therefore pins the frame around
    // them, meaning the counts, the order and the page, and leaves the inner layout of a table or
    // screen to other checks.
    CPrintDatablock tableRecord;
    table.Serialize(tableRecord, 22, true);
    CPrintDatablock screens;
    workspace->GetScreen(1)->Serialize(screens, 22, true);
    workspace->GetScreen(0)->Serialize(screens, 22, true);
    // Numbers are stored lowest byte first: D2 is 210, and 29 01 is 0x0129 = 297. The selection is
    // three times -1 followed by 0. Together this makes the 30 bytes on which the offsets in the
    // damaged-file tests rest.
    const std::string page =
        "D2000000"                           // width, mm
        "29010000"                           // height
        "00000000"                           // portrait
        "0900"                               // A4
        "FFFFFFFFFFFFFFFFFFFFFFFF00000000";  // data selection
    EXPECT_EQ(StoredHex("Print\\A4\\Results.pmt"),
              "16000000" + HexText("Print\\A4\\Head.pmt") + HexText("Print\\A4\\Foot.pmt") + page +
                  "01000000" + Hex(tableRecord) + "02000000" + Hex(screens))
        << "the body's table only, then the screens last first";
    CPrintDatablock headerObject;
    Placed(9, CDrawObject::kHeaderPart, {120, 30})->Serialize(headerObject, 22, true);
    // The header and footer files are templates themselves, with both names left empty and the
    // same page and screens. They differ from each other in the objects: one in the header's file,
    // none in the footer's.
    const std::string withoutNames =
        "16000000"
        "00"
        "00" +
        page;
    EXPECT_EQ(StoredHex("Print\\A4\\Head.pmt"),
              withoutNames + "01000000" + Hex(headerObject) + "02000000" + Hex(screens));
    EXPECT_EQ(StoredHex("Print\\A4\\Foot.pmt"),
              withoutNames + "00000000" + "02000000" + Hex(screens));

    // Loaded into another workspace with its header and footer, and saved under another name.
    const std::string first = Stored("Print\\A4\\Results.pmt");
    const std::string firstHeader = Stored("Print\\A4\\Head.pmt");
    CWorkspace again(nullptr, &comm, nullptr, &designer);
    const std::unique_ptr<CPrintDocument> document = Fetched("Print\\A4\\Results.pmt", first);
    ASSERT_TRUE(again.Load(*document, true));
    // The main file has been read, but it names a header and a footer that are still to be
    // fetched. Loading ends once the server has answered those requests too.
    EXPECT_TRUE(again.IsLoading());
    Answer();
    EXPECT_FALSE(again.IsLoading());
    // The 9 was stored in Head.pmt alone, so seeing it here proves that the header's objects were
    // merged in. The table is there as well, but SharedValues skips it.
    EXPECT_EQ(SharedValues(again), (std::vector<int32_t>{9}));
    EXPECT_EQ(ScreenValues(again), (std::vector<int32_t>{1, 2}));
    designer.modified = true;
    ASSERT_TRUE(again.Save("Print\\A4\\Copy.pmt"));
    Answer();
    EXPECT_EQ(Stored("Print\\A4\\Copy.pmt"), first);
    EXPECT_EQ(Stored("Print\\A4\\Head.pmt"), firstHeader);

    // Nothing changed and no new name: nothing is written.
    const size_t puts = server.puts.size();
    EXPECT_TRUE(again.Save(""));
    Answer();
    EXPECT_EQ(server.puts.size(), puts);
}

TEST_F(WorkspaceTest, OlderVersionsAreReadByTheirGates) {
    struct Case {
        uint32_t version;
        int32_t landscape;
        uint16_t paper;
        std::array<int32_t, 4> selection;
        int16_t orientation;
        int16_t paperRead;
        std::vector<int32_t> shared;
    };
    // Each row gives landscape 1 and paper 5 to the file, but Bytes() writes them only from
    // versions 12 and 17. Version 11 must therefore come out as portrait on paper 9, while 17
    // gives landscape on paper 5. Version 8 lacks the selection too and shows the defaults -1, -1,
    // -1, 0.
    const Case cases[] = {
        // No data selection and no objects: the page and the screens only.
        {8, 1, 5, {-1, -1, -1, 0}, CPageFormat::kPortrait, 9, {}},
        // Selection and objects, but neither orientation nor paper: portrait A4.
        {11, 1, 5, {5, 6, 7, 8}, CPageFormat::kPortrait, 9, {3, 4}},
        {17, 1, 5, {5, 6, 7, 8}, CPageFormat::kLandscape, 5, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        OldTemplate old;
        old.version = c.version;
        old.landscape = c.landscape;
        old.paper = c.paper;
        old.shared = {3, 4};
        old.screens = {1, 2};
        // Names are set before each load so that the empty names expected afterwards prove that
        // the load cleared them. Without this the check would pass on a workspace that never had
        // any.
        workspace->SetHeaderName("Print\\A4\\Head.pmt");
        workspace->SetFooterName("Print\\A4\\Foot.pmt");
        ASSERT_TRUE(LoadBytes(old.Bytes()));
        EXPECT_EQ(workspace->GetHeaderName(), "") << "names come only from version 18";
        EXPECT_EQ(workspace->GetFooterName(), "");
        EXPECT_EQ(workspace->GetDataSelection(), c.selection);
        EXPECT_EQ(workspace->GetPageFormat().GetOrientation(), c.orientation);
        EXPECT_EQ(workspace->GetPageFormat().GetPaper(), c.paperRead);
        // The same workspace reads all three files. Values left over from the previous load would
        // show here as extra entries.
        EXPECT_EQ(SharedValues(*workspace), c.shared);
        EXPECT_EQ(ScreenValues(*workspace), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(workspace->GetScreen(0)->GetPageNumber(), 1);
        EXPECT_FALSE(workspace->IsLoading());
    }
}

TEST_F(WorkspaceTest, AFileThatCannotBeReadWholeLeavesTheWorkspaceEmpty) {
    OldTemplate small;
    small.shared = {3};
    small.screens = {1};
    const std::string whole = small.Bytes();
    std::vector<std::pair<std::string, std::string>> refused;
    // Cuts the file at each length from 0 up to one byte short of the whole, so the end falls
    // inside and between fields alike. A reader that accepted a half-read field would fail at the
    // cut named in the trace.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        refused.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    }
    OldTemplate newer = small;
    // Passes every gate in Bytes(), so the frame is that of version 22 and the number alone has to
    // cause the refusal.
    newer.version = 23;
    refused.emplace_back("version 23", newer.Bytes());
    std::string counted = whole;
    // The object count follows the version, two empty names and 30 bytes of page and selection.
    const size_t countAt = 4 + 1 + 1 + 30;
    // The bytes read as 0x3B9ACA00 = 1,000,000,000. The length 4 is given explicitly because the
    // text begins with a zero byte, at which the string would otherwise end. The file is far too
    // short for such a count.
    counted.replace(countAt, 4, std::string("\x00\xCA\x9A\x3B", 4));  // 10^9
    refused.emplace_back("a count of 10^9", counted);
    std::string kind = whole;
    // The first object record starts right after the 4-byte count, at byte 40, with the lowest
    // byte of its kind.
    kind[countAt + 4] = 5;
    refused.emplace_back("kind 5", kind);
    // An object's place follows its kind: one far off any page is damaged.
    std::string far = whole;
    // Byte 44 is where x begins, after the 4 bytes of the kind. Lowest byte first, the four bytes
    // give 0x40000000 = 2^30.
    far.replace(countAt + 8, 4, std::string("\x00\x00\x00\x40", 4));  // x = 2^30
    refused.emplace_back("an object at 2^30", far);

    for (const auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        // Puts an object in before each attempt, so an empty workspace afterwards shows that the
        // refused load cleared it, and that it was not merely empty from the attempt before.
        workspace->AddObject(Placed(7, CDrawObject::kBodyPart));
        EXPECT_FALSE(LoadBytes(bytes));
        EXPECT_TRUE(workspace->GetObjects().empty());
        ASSERT_EQ(workspace->GetScreenCount(), 1);
        EXPECT_TRUE(workspace->GetScreen(0)->GetOwnObjects().empty());
        EXPECT_EQ(workspace->GetCurrentScreen(), workspace->GetScreen(0));
        EXPECT_FALSE(workspace->IsLoading());
        EXPECT_EQ(workspace->GetFileName(), "") << "a save cannot overwrite the damaged file";
    }
    // Marked as changed so that the save has something to write. It must then fail for want of a
    // file name, unlike the unchanged save in the first test, which returns true.
    designer.modified = true;
    const size_t puts = server.puts.size();
    EXPECT_FALSE(workspace->Save(""));
    Answer();
    EXPECT_EQ(server.puts.size(), puts);
    EXPECT_TRUE(Logged("the template holds an object of kind 5, which cannot be read"));
    EXPECT_TRUE(Logged("version 23 cannot be read"));
    // Counter-check: the refusals come from the damage, since the same bytes without it are
    // accepted, even after the many failed loads.
    EXPECT_TRUE(LoadBytes(whole)) << "the whole file still reads";
}

TEST_F(WorkspaceTest, ObjectsScaleFromTheStoredPageToThePrintersPaper) {
    // A page stored at the size of letter paper for A4 paper, as the paper sizes of an older
    // system may have been.
    OldTemplate letter;
    letter.width = 216;
    letter.height = 279;
    letter.shared = {3};
    ASSERT_TRUE(LoadBytes(letter.Bytes()));
    ASSERT_EQ(workspace->GetObjects().size(), 1u);
    // 200 + 200 · (210 − 216) / 216 and 300 + 300 · (297 − 279) / 279, each change truncated.
    const CDrawObject& object = *workspace->GetObjects().front();
    // The change in x is 200 · (−6) / 216 = −5.56, cut towards zero to −5. Rounding would give
    // 194. In y it is 300 · 18 / 279 = 19.35, cut to 19.
    EXPECT_EQ(object.GetX(), 195);
    EXPECT_EQ(object.GetY(), 319);
    EXPECT_EQ(workspace->GetScreenCount(), 1) << "a file without screens gets one";
    EXPECT_EQ(workspace->GetScreen(0)->GetName(), "Screen 1");

    OldTemplate unsized = letter;
    // The stored width is the divisor in x, so 0 must be caught before scaling. The height is
    // still 279, yet y stays 300 instead of becoming 319: one missing size turns off the scaling
    // in both directions.
    unsized.width = 0;
    ASSERT_TRUE(LoadBytes(unsized.Bytes()));
    EXPECT_EQ(workspace->GetObjects().front()->GetX(), 200) << "a stored size of 0 scales nothing";
    EXPECT_EQ(workspace->GetObjects().front()->GetY(), 300);

    // A damaged page of 1 × 1 mm: the place stays within the limit.
    OldTemplate tiny = letter;
    tiny.width = 1;
    tiny.height = 1;
    // Bytes() puts its objects at the default place, so the far object is added by hand. With no
    // shared objects the count at byte 36 is 0; it is overwritten with 1 and the record inserted
    // behind it.
    tiny.shared.clear();
    std::string bytes = tiny.Bytes();
    CPrintDatablock far;
    // Scaling from 1 mm to 297 mm changes y by −10,000,000 · 296 = −2.96 · 10^9, which no longer
    // fits in 32 bits. The limit has to hold without the product wrapping round to a
    // harmless-looking place.
    Placed(3, CDrawObject::kBodyPart, {10000000, -10000000})->Serialize(far, 22, true);
    const size_t countAt = 4 + 1 + 1 + 30;
    bytes.replace(countAt, 4, std::string("\x01\x00\x00\x00", 4));
    bytes.insert(countAt + 4, BlockBytes(far));
    ASSERT_TRUE(LoadBytes(bytes));
    EXPECT_EQ(workspace->GetObjects().front()->GetX(), CDrawObject::kMaxCoordinate);
    EXPECT_EQ(workspace->GetObjects().front()->GetY(), -CDrawObject::kMaxCoordinate);
}

TEST_F(WorkspaceTest, WithoutHeaderAndFooterNamesEveryObjectIsSavedInTheTemplate) {
    workspace->AddObject(Placed(1, CDrawObject::kHeaderPart));
    workspace->AddObject(Placed(2, CDrawObject::kFooterPart));
    workspace->AddObject(Placed(3, CDrawObject::kBodyPart));
    workspace->AddScreen();
    designer.modified = true;
    ASSERT_TRUE(workspace->Save("Print\\A4\\Plain.pmt"));
    Answer();
    // The save changes the objects in the workspace as well as the file: with no header or footer
    // file to go to, they become part of the body.
    for (const auto& object : workspace->GetObjects()) {
        EXPECT_EQ(object->GetTemplatePart(), CDrawObject::kBodyPart);
    }
    EXPECT_EQ(server.puts.size(), 1u) << "no header or footer file";

    ASSERT_TRUE(LoadBytes(Stored("Print\\A4\\Plain.pmt")));
    EXPECT_EQ(SharedValues(*workspace), (std::vector<int32_t>{1, 2, 3})) << "oldest first";
    EXPECT_EQ(workspace->GetScreenCount(), 1) << "an empty screen is not stored";
}

TEST_F(WorkspaceTest, ScreensFollowThePagesTheObjectsNeed) {
    struct Case {
        int32_t pages;
        int32_t ensured;
        int32_t trimmed;
    };
    // Each case starts from two screens. An object needing 3 pages makes EnsureScreens add a
    // third, while 0 or 1 page leaves the two alone. Trimming then drops the screens beyond the
    // need but keeps one even for 0 pages.
    for (const Case& c : {Case{0, 2, 1}, Case{1, 2, 1}, Case{3, 3, 3}}) {
        SCOPED_TRACE(c.pages);
        workspace->New();
        workspace->AddScreen();
        auto object = Placed(1, CDrawObject::kBodyPart);
        object->pages = c.pages;
        workspace->AddObject(std::move(object));
        workspace->EnsureScreens();
        EXPECT_EQ(workspace->GetScreenCount(), c.ensured);
        // Stands on the last screen before trimming, so in the first two cases the screen that is
        // removed is the current one.
        workspace->LastScreen();
        workspace->TrimScreens();
        EXPECT_EQ(workspace->GetScreenCount(), c.trimmed);
        EXPECT_EQ(workspace->GetScreen(c.trimmed - 1)->GetPageNumber(), c.trimmed);
    }
}

TEST_F(WorkspaceTest, ScreensAreLabelledAndWalkedAndTheLastOneIsClearedNotDeleted) {
    workspace->New();
    workspace->AddScreen();
    workspace->AddScreen();
    EXPECT_EQ(workspace->GetScreen(2)->GetName(), "Screen 3");
    EXPECT_EQ(workspace->GetScreenLabel(), "Screen 1/3");
    EXPECT_TRUE(workspace->IsFirstScreen());
    workspace->PreviousScreen();
    EXPECT_TRUE(workspace->IsFirstScreen()) << "nothing before the first";
    workspace->NextScreen();
    EXPECT_EQ(workspace->GetScreenLabel(), "Screen 2/3");
    workspace->LastScreen();
    workspace->NextScreen();
    EXPECT_TRUE(workspace->IsLastScreen());
    EXPECT_EQ(workspace->GetScreenLabel(), "Screen 3/3");

    // Marks the middle screen. After the deletion both remaining screens report −1, which shows
    // that the marked one was taken and not a neighbour.
    workspace->GetScreen(1)->AddObject(Placed(5, CDrawObject::kBodyPart));
    workspace->FirstScreen();
    workspace->NextScreen();
    workspace->DeleteScreen();
    EXPECT_EQ(workspace->GetScreenCount(), 2);
    EXPECT_TRUE(workspace->IsFirstScreen()) << "the first screen follows a deleted one";
    EXPECT_EQ(ScreenValues(*workspace), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(workspace->GetScreen(1)->GetPageNumber(), 2);

    // Brings the count from 2 to 1. The next deletion then meets a sole screen with an object on
    // it, which must lose its content but stay.
    workspace->DeleteScreen();
    workspace->GetScreen(0)->AddObject(Placed(6, CDrawObject::kBodyPart));
    workspace->DeleteScreen();
    EXPECT_EQ(workspace->GetScreenCount(), 1);
    EXPECT_TRUE(workspace->GetScreen(0)->GetOwnObjects().empty());
}

TEST_F(WorkspaceTest, TablesOfTheListsViewsShowTheViewOfTheListPrinted) {
    OffscreenApplication::Get();
    RMCommFixture rm;
    CRMListCtrl list;
    list.SetDataSource(nullptr, &rm.Comm());
    list.OpenView("lgView_TrackResult", true, CParameters("UniqueID", int32_t{5}), 0);
    CVxView* view = list.GetView();
    ASSERT_NE(view, nullptr);
    // The view calls its column "Place" where the tables say "Pos", so the title alone tells
    // whether a table has taken over the view's columns.
    ApplyColumns(*view, ViewMessages::ColumnBlock({}, {{0, "lgHeader_Pos", "Place"}}));

    // Tables of each view, each continued by a child table.
    std::vector<CTable*> tables;
    // The list shows the track result, but a competitors table is expected to be bound to that
    // view too. The results table is the counterexample that must keep its own look.
    for (const char* name : {"lgView_TrackResult", "lgView_Competitors", "lgView_Results"}) {
        std::unique_ptr<CTable> table = ThreeColumnTable();
        table->viewName = name;
        table->AddChild({500, 200});
        tables.push_back(table.get());
        workspace->AddObject(std::move(table));
    }
    workspace->BindSourceView(std::any(&list));

    const struct {
        const CTable* table;
        bool bound;
        const char* title;
    } expected[] = {
        {tables[0], true, "Place"},
        {tables[0]->GetChildren()[0].get(), true, "Place"},
        {tables[1], true, "Place"},
        // A child only of the track result; it still takes its parent's look.
        {tables[1]->GetChildren()[0].get(), false, "Place"},
        {tables[2], false, "Pos"},
        {tables[2]->GetChildren()[0].get(), false, "Pos"},
    };
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(expected[n].table->GetView(), expected[n].bound ? view : nullptr);
        EXPECT_EQ(expected[n].table->externalView, expected[n].bound ? 1 : 0)
            << "the list keeps the view's sort";
        EXPECT_EQ(expected[n].table->Columns()[0].title, expected[n].title)
            << "the view's columns reach the table";
    }

    // An empty value and one holding a string both lack the list pointer BindSourceView looks for,
    // and must pass without binding or failing.
    workspace->BindSourceView(std::any());
    workspace->BindSourceView(std::any(std::string("no list")));
    EXPECT_EQ(tables[2]->GetView(), nullptr) << "nothing to bind without a list";
    workspace->New();  // the tables let go of the list's view before the list goes
}

TEST_F(WorkspaceTest, PartsAreTakenAwayAndEveryObjectTakesTheWorkspaceFont) {
    workspace->New();
    for (const int32_t part :
         {CDrawObject::kHeaderPart, CDrawObject::kFooterPart, CDrawObject::kBodyPart}) {
        // The part number doubles as the object's value, so the values left at the end name the
        // parts that survived: {1, 2} once the header is gone, {2} once the footer has followed.
        workspace->AddObject(Placed(part, part, {150 + part * 100, 300}));
    }
    workspace->GetScreen(0)->AddObject(Placed(7, CDrawObject::kBodyPart));
    workspace->SetObjectFont("Liberation Serif", 0);
    for (const auto& object : workspace->GetObjects()) {
        EXPECT_EQ(static_cast<const TestObject&>(*object).face, "Liberation Serif");
    }
    EXPECT_EQ(
        static_cast<const TestObject&>(*workspace->GetScreen(0)->GetOwnObjects().front()).face,
        "Liberation Serif");
    EXPECT_EQ(workspace->GetScreen(0)->GetPageNumberFont().face, "Liberation Serif");

    // The current screen on its paper: the page, then the shared objects, then its own.
    ZRecordingDC dc;
    workspace->DrawCurrentScreen(dc);
    EXPECT_FALSE(dc.CallsOf("FillSolidRect(").empty());
    // Four texts are the three shared objects and the screen's own. Object 7 comes last because
    // the own objects are drawn over the shared ones.
    const std::vector<std::string> texts = dc.CallsOf("TextOut(");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts.back().find("object 7"), std::string::npos);

    workspace->RemoveHeaderObjects();
    EXPECT_EQ(SharedValues(*workspace), (std::vector<int32_t>{1, 2}));
    workspace->RemoveFooterObjects();
    EXPECT_EQ(SharedValues(*workspace), (std::vector<int32_t>{2}));
}
