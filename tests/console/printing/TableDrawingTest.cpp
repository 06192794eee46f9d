/*
 * Draws a table into a context that records its calls as text and compares those texts, so that a
 * shifted edge or a changed colour or format flag fails a test. The fixture builds a two-column
 * table at fixed coordinates, ShowMarkedView attaches a view and feeds it columns and rows, and
 * Drawn returns the calls recorded for one page. Header texts and the title are overwritten by the
 * view's updates, so a test that needs its own must set them after ShowMarkedView. Pictures are
 * loaded from a temporary folder, and printing is checked through the coordinates the designer
 * window maps.
 */
#include "console/printing/Table.h"
#include "core/comm/VxView.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ViewMessages;

// A COLORREF keeps red in its low byte, so this is a dark red. It differs from the black of lines
// and bars and from the grey of the header, which lets a test recognise a cell filled in its text
// colour.
constexpr COLORREF kText = 0x00000080;

// Compares the whole text of a call, so every coordinate, colour and flag in the expected string
// has to match.
bool Has(const ZRecordingDC& dc, const std::string& call) {
    const auto& calls = dc.Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class TableDrawingTest : public ::testing::Test {
protected:
    // The expected coordinates follow from these numbers. The title takes y 100 to 130, the header
    // starts at 130, and the rows follow from 151 in steps of 20: 151, 171, 191. Text is inset by
    // 5 units, so the first column's runs from 105 to 144 and the second's, whose cell starts at
    // 149, from 154 to 243.
    TableDrawingTest() {
        CDrawObjectContext context;
        context.owner = &m_designer;
        context.pictureFolder = m_data.Path().string();
        m_table = std::make_unique<ViewedTable>(context);
        CTable& t = *m_table;
        t.MoveTo({100, 100});
        t.SetSize(300, 200);
        t.titleHeight = 30;
        t.headerHeight = 20;
        t.rowHeight = 20;
        t.rowsPerTable = 3;
        // The sum of the column widths, 50 + 100, set by hand. A mark 12 cell and a stretched
        // picture reach to this width, so it has to change together with the columns.
        t.columnsWidth = 150;
        t.Columns().resize(2);
        t.Columns()[0].key = "lgHeader_Pos";
        t.Columns()[0].width = 50;
        t.Columns()[0].dataAlignment = CTableColumn::kRight;
        t.Columns()[1].key = "lgHeader_Name";
        t.Columns()[1].displayText = "Name";
        for (CTableColumn& column : t.Columns()) {
            column.dataTextColor = kText;
            column.dataFont.weight = 700;
        }
        t.Columns()[1].width = 100;
    }

    // A view of the name whose first row carries the mark in both cells.
    void ShowMarkedView(const std::string& name, uint8_t mark, int32_t grouping = 0) {
        m_view = std::make_unique<CVxView>(name, 1, false, CParameters(), grouping);
        // The table is attached before the columns and rows are applied, so that both updates
        // reach it through the view.
        m_table->Show(m_view.get());
        ApplyColumns(*m_view, ColumnBlock({}, {{0, "lgHeader_Pos", "Pos"},
                                               {3, "lgHeader_Name", "Name"},
                                               {4, "lgHeader_BestTOD", "Best"}}));
        // Row 1 carries the mark in its number and name cells but not in its time cell. Both rows
        // belong to group 3, whose title is "Group A".
        ApplyFull(
            *m_view,
            Update(
                {{3, "Group A"}},
                {Row(1, 3,
                     Cat({DWordCell(1, mark), StringCell("Ann", mark), TimeCell(3723000000, "x")})),
                 Row(2, 3, Cat({DWordCell(2), StringCell("Bob"), TimeCell(61000000, "y")}))}));
        // The view's columns and rows take the header texts and the title; the test's own come
        // after them.
        m_table->title = "Heat 1";
        m_table->Columns()[0].displayText = "Pos^Place";
    }

    ZRecordingDC Drawn(int32_t page = 1) {
        ZRecordingDC dc;
        m_table->Draw(&dc, false, page);
        return dc;
    }

    // Members are destroyed in reverse order, so the table goes first, while the view, the
    // designer window and the folder it was given still exist. Keep the table last.
    EnglishLanguage m_english;
    TempDir m_data;
    FakeDesignerWindow m_designer;
    std::unique_ptr<CVxView> m_view;
    std::unique_ptr<ViewedTable> m_table;
};

TEST_F(TableDrawingTest, MarksAreEmphasisedByTheViewAndTheOption) {
    struct Case {
        uint8_t mark;
        bool special;
        std::string view;
        bool filled;    // the cell is filled in the text colour
        bool topBar;    // a black bar over the cell
        int textRight;  // the right edge of the first cell's text
    };
    const Case cases[] = {
        {0, true, "lgView_LapTimes", false, false, 144},
        {3, true, "lgView_LapTimes", true, false, 144},
        {3, true, "lgView_Results", false, false, 144},
        {4, true, "lgView_LapTimes", true, false, 144},
        {3, false, "lgView_LapTimes", false, false, 144},
        {19, true, "lgView_LapTimes", false, true, 144},
        {19, false, "lgView_LapTimes", false, false, 144},
        {21, true, "lgView_Results", true, false, 144},
        {21, false, "lgView_Results", false, false, 144},
        // Mark 12 runs the cell to the table's columns width, with or without the option.
        {12, true, "lgView_Results", true, false, 244},
        {12, false, "lgView_Results", false, false, 244},
    };
    // The same mark can act differently by view: 3 fills the cell in lgView_LapTimes but not in
    // lgView_Results. With the option off no case is filled or barred, yet mark 12 still widens
    // its cell.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mark) + (c.special ? " on " : " off ") + c.view);
        m_table->markSpecialFields = c.special ? 1 : 0;
        m_table->viewName = c.view;
        ShowMarkedView(c.view, c.mark);
        const ZRecordingDC dc = Drawn();
        const auto fills = dc.CallsOf("FillSolidRect(");
        // Only the colour is looked for, because the mark can change the cell's width. Either of
        // the two marked cells satisfies the check.
        const bool filled = std::any_of(fills.begin(), fills.end(), [](const std::string& call) {
            return call.find(",0x000080)") != std::string::npos;
        });
        EXPECT_EQ(filled, c.filled);
        EXPECT_EQ(Has(dc, "FillSolidRect(100,151,149,152,0x000000)"), c.topBar);
        // Matches the start of the call up to the right edge: 144 is the first column's, 244 comes
        // from the full width, 100 + 150 - 1 - 5.
        const bool textAt =
            std::any_of(dc.Calls().begin(), dc.Calls().end(), [&](const std::string& call) {
                return call.rfind("DrawText(\"1\",105,151," + std::to_string(c.textRight), 0) == 0;
            });
        EXPECT_TRUE(textAt);
        // Detaches the table, because the next ShowMarkedView replaces m_view and thereby destroys
        // the view the table was showing.
        m_table->Show(nullptr);
    }
}

TEST_F(TableDrawingTest, CellsShowTheRowsOfThePageAndTheBestTimeOfDayFormatted) {
    // Set before the view is shown, so the second column takes the time cells. 3723000000
    // microseconds are 3723 seconds: 1 hour, 2 minutes and 3 seconds.
    m_table->Columns()[1].key = "lgHeader_BestTOD";
    ShowMarkedView("lgView_Results", 0);
    const ZRecordingDC dc = Drawn();
    EXPECT_TRUE(Has(dc, "DrawText(\"1\",105,151,144,171,0x26)"));
    EXPECT_TRUE(Has(dc, "DrawText(\"2\",105,171,144,191,0x26)"));
    EXPECT_TRUE(Has(dc, "DrawText(\"1:02:03\",154,151,243,171,0x24)"))
        << "formatted from the value, not the cell's text";
    EXPECT_EQ(dc.CallsOf("DrawText(\"x\"").size(), 0u);
    // The title, centred on one line; the header split at '^' into two lines.
    EXPECT_TRUE(Has(dc, "DrawText(\"Heat 1\",100,100,400,130,0x25)"));
    EXPECT_EQ(dc.CallsOf("DrawText(\"Pos\"").size(), 1u);
    EXPECT_EQ(dc.CallsOf("DrawText(\"Place\"").size(), 1u);
    // The grey header is painted, the white cells are not.
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,130,149,151,0xAFAFAF)"));
    EXPECT_EQ(dc.CallsOf("FillSolidRect(103,151,").size(), 0u);

    // Two rows fit into the three of a page, so page 2 starts again at row 1 instead of continuing
    // after it.
    const ZRecordingDC second = Drawn(2);
    EXPECT_TRUE(Has(second, "DrawText(\"1\",105,151,144,171,0x26)"))
        << "rows that fit show on every page";
}

TEST_F(TableDrawingTest, HeadingRowsShowTheirGroupsTitle) {
    // Grouping 1 adds heading rows, which use up table rows of their own: the spacer at 151, the
    // heading at 171, and the first competitor only at 191.
    ShowMarkedView("lgView_Results", 0, 1);
    const ZRecordingDC dc = Drawn();
    // Spacer (no key), header of group 3, then the first competitor.
    EXPECT_TRUE(Has(dc, "DrawText(\"Group A\",105,171,246,191,0x24)"));
    EXPECT_TRUE(Has(dc, "FillSolidRect(105,190,246,191,0x000000)")) << "odd keys are underlined";
    EXPECT_TRUE(Has(dc, "DrawText(\"1\",105,191,144,211,0x26)"));
    EXPECT_TRUE(Has(dc, "DrawText(\"\",154,171,243,191,0x24)")) << "other cells stay empty";
}

TEST_F(TableDrawingTest, BackgroundsAndTheEmptyTitle) {
    m_table->Columns()[0].dataBackground = 0x00E0E0E0;
    m_table->Columns()[1].headerBackground = 0x00FFFFFF;
    ShowMarkedView("lgView_Results", 0);
    // Cleared after the view is shown, since ShowMarkedView sets a title. An empty title is
    // replaced by the fixed text below.
    m_table->title.clear();
    ZRecordingDC dc = Drawn();
    EXPECT_TRUE(Has(dc, "DrawText(\"No current run\",100,100,400,130,0x25)"));
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,151,149,171,0xE0E0E0)")) << "grey cells are filled";
    EXPECT_EQ(dc.CallsOf("FillSolidRect(149,130,").size(), 0u) << "a white header is not";

    m_table->titleHeight = 10;
    dc = Drawn();
    EXPECT_EQ(dc.CallsOf("DrawText(\"No current run\"").size(), 0u) << "no room for a title";
}

TEST_F(TableDrawingTest, WithoutAViewOnlyTheFrameIsDrawn) {
    // The frame starts below the title: the border's bar is 2 units wide, x 100 to 102, and the
    // column line is 1 unit wide at the first column's right edge. Both run down to the table's
    // bottom at 300.
    m_table->border = 2;
    m_table->verticalLine = 1;
    ZRecordingDC dc = Drawn();
    EXPECT_EQ(dc.CallsOf("DrawText(\"1\"").size(), 0u);
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,131,102,300,0x000000)")) << "the border's left bar";
    EXPECT_TRUE(Has(dc, "FillSolidRect(148,150,149,300,0x000000)")) << "the column line";

    ShowMarkedView("lgView_Results", 0);
    // The view has only two rows, so a start row of 5 lies past the end. The cells are then empty
    // but the frame is still drawn.
    m_table->startRow = 5;
    m_table->rowsPerTable = 1;
    dc = Drawn();
    EXPECT_EQ(dc.CallsOf("DrawText(\"1\"").size(), 0u) << "past the rows the cells are empty";
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,131,102,300,0x000000)"));

    m_table->listMode = 1;
    dc = Drawn();
    EXPECT_TRUE(dc.Calls().empty()) << "list mode draws nothing";
}

TEST_F(TableDrawingTest, CellsAreLeftOutWhileTheSelectedTableIsDraggedWithoutContents) {
    ShowMarkedView("lgView_Results", 0);
    m_table->contents = 0;
    m_table->Select(true);
    // Both layouts are tried with the same table: the dragged drawing has no cell text, while the
    // ordinary drawing right after it, still selected and with contents off, shows it.
    for (const int32_t vertical : {0, 1}) {
        m_table->verticalLayout = vertical;
        ZRecordingDC dragged;
        m_table->Draw(&dragged, true, 1);
        EXPECT_EQ(dragged.CallsOf("DrawText(\"1\"").size(), 0u) << vertical;
        EXPECT_EQ(Drawn().CallsOf("DrawText(\"1\"").size(), 1u) << vertical;
    }
}

TEST_F(TableDrawingTest, TheVerticalLayoutShowsOneRowAsLabelsAndValues) {
    m_table->verticalLayout = 1;
    m_table->horizontalLine = 2;
    ShowMarkedView("lgView_Results", 0);
    const ZRecordingDC dc = Drawn();
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,100,150,300,0xAFAFAF)")) << "the label area";
    EXPECT_TRUE(Has(dc, "DrawText(\"Name\",102,120,148,140,0x24)"));
    EXPECT_TRUE(Has(dc, "DrawText(\"Ann\",154,120,394,140,0x24)"));
    EXPECT_TRUE(Has(dc, "FillSolidRect(100,119,400,121,0x000000)"));
}

TEST_F(TableDrawingTest, AnOverWideSincePitTextIsCutShort) {
    m_table->Columns()[1].key = "lgHeader_SincePit";
    // The cell starts at 149 and is 40 wide, so its text runs from 154 to 183, which gives the 29
    // units used below.
    m_table->Columns()[1].width = 40;
    m_view = std::make_unique<CVxView>("lgView_Results", 1, false, CParameters(), 0);
    m_table->Show(m_view.get());
    m_table->viewName = "lgView_Results";
    ApplyColumns(*m_view, ColumnBlock({}, {{0, "lgHeader_Pos", "Pos"},
                                           {3, "lgHeader_SincePit", "Since Pit"}}));
    ApplyFull(*m_view, Update({}, {Row(1, 0, Cat({DWordCell(1), StringCell("12 laps ago")}))}));
    const ZRecordingDC dc = Drawn();
    // The cell is 29 units wide, four characters of the recording context: three and "…".
    EXPECT_EQ(dc.CallsOf("DrawText(\"12 \xE2\x80\xA6\"").size(), 1u);
    EXPECT_EQ(dc.CallsOf("DrawText(\"12 laps ago").size(), 0u);
}

TEST_F(TableDrawingTest, PicturesComeOnlyFromThePicturesFolder) {
    std::filesystem::create_directories(m_data.Path() / "Pictures");
    WriteBitmapFile(m_data.Path() / "Pictures" / "logo.bmp", 2, 2);
    // Longer than the 14 bytes of a bitmap file header but without its "BM" signature. The next
    // file is the opposite case: the right signature, but only 4 bytes.
    std::ofstream(m_data.Path() / "Pictures" / "fake.bmp") << "GIF89a and more than fourteen";
    std::ofstream(m_data.Path() / "Pictures" / "short.bmp") << "BM12";
    // This file exists and is a proper bitmap, so its refusal below comes from the path in the
    // name and not from a missing file.
    WriteBitmapFile(m_data.Path() / "outside.bmp", 2, 2);
    struct Case {
        std::string name;
        bool taken;
    };
    const Case cases[] = {{"logo.bmp", true},        {"missing.bmp", false}, {"x/../y", false},
                          {"../outside.bmp", false}, {"fake.bmp", false},    {"short.bmp", false},
                          {"..\\outside.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTablePicture picture;
        EXPECT_EQ(picture.Load(m_data.Path().string(), c.name), c.taken);
        EXPECT_EQ(picture.IsEmpty(), !c.taken);
    }
    CTablePicture logo;
    ASSERT_TRUE(logo.Load(m_data.Path().string(), "logo.bmp"));
    // A 40-byte info header and two pixel rows of 8 bytes each make 56 bytes.
    EXPECT_EQ(logo.GetDib().size(), 40u + 2 * 8) << "held without its file header";
    ASSERT_EQ(logo.GetBitmap().width, 2);
    EXPECT_EQ(logo.GetBitmap().At(1, 1), 0xFFFF0000u) << "red, opaque";

    m_table->pictureName = "logo.bmp";
    // The copy starts with an empty context and so has no picture folder of its own until
    // CopyFrom.
    CTable copy(CDrawObjectContext{});
    copy.CopyFrom(*m_table);
    EXPECT_FALSE(copy.GetPicture().IsEmpty()) << "a copy loads its picture";
    const ZRecordingDC dc = [&] {
        ZRecordingDC recording;
        copy.Draw(&recording, false, 1);
        return recording;
    }();
    EXPECT_TRUE(Has(dc, "DrawBitmap(2x2,100,100,249,300,0,0,2,2,255)"))
        << "stretched over the columns";
}

TEST_F(TableDrawingTest, PrintingPassesEveryRectangleThroughTheDesignerWindow) {
    ShowMarkedView("lgView_Results", 0);
    // Only the answer to IsPrinting differs from the plain recorder, and that alone makes the
    // table map its rectangles. The title's 100,100,400,130 becomes (100 - 100) * 2 = 0, (100 -
    // 20) * 2 = 160, 600 and 220.
    class PrintingDC : public ZRecordingDC {
    public:
        bool IsPrinting() const override { return true; }
    } dc;
    m_table->Draw(&dc, false, 1);
    // Twice the size from the page's origin (100, 20).
    EXPECT_TRUE(Has(dc, "DrawText(\"Heat 1\",0,160,600,220,0x25)"));
    EXPECT_TRUE(Has(dc, "DrawText(\"1\",10,262,88,302,0x26)"));
}

}  // namespace
