/*
 * Follows a report from its table cells through page layout to what comes out: recorded drawing
 * calls, PDF files and a picture. Tests either build a table by hand or let ListPrinter fill the
 * report from a numbered list. The drawing tests call Layout() before DrawPage() and compare the
 * call strings that the recording device kept. The PDF tests call WritePdf() or ExportPdf()
 * straight after filling and look at the resulting file.
 */
#include "console/ui/ZelReport.h"

#include "console/ui/ListPrinter.h"
#include "console/ui/ZelReportBorder.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/CommandOutput.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeListSource.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh report with a 12 pixel default font. The members are built in the order
// they are declared, so the application and both fonts exist before the report and outlive it.
class ZelReportTest : public ::testing::Test {
protected:
    // The expected page breaks, footer position and page counts below hold for this paper size, so
    // it is set here and not left to the printer's default.
    ZelReportTest() { m_report.Printer().setPageSize(QPageSize(QPageSize::A4)); }

    // A list of numbered rows, a long name column and a right-aligned time column.
    static FakeListSource NumberedList(int rows) {
        FakeListSource list;
        list.columns = {{"Pos", IListSource::kAlignRight, 40},
                        {"Name", IListSource::kAlignLeft, 250},
                        {"Time", IListSource::kAlignCenter, 90}};
        // Rows count from 1, so the number in a cell is also the row's place in the list. The
        // header, once added, takes index 0 in the report table.
        for (int i = 1; i <= rows; ++i) {
            FakeListSource::Row row;
            // The remainder keeps the seconds to one changing digit: row 12 reads "1:02.123".
            row.cells = {std::to_string(i), "Driver " + std::to_string(i),
                         "1:0" + std::to_string(i % 10) + ".123"};
            // Even rows are selected, so a list of 6 has the selection 2, 4, 6.
            row.selected = i % 2 == 0;
            list.rows.push_back(row);
        }
        return list;
    }

    // Before the report: a printer needs the application.
    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    ZFontSpec m_normal = ZFontSpec::Pixels("", 12);
    ZFontSpec m_bold = ZFontSpec::Pixels("", 12, 700);
    // The report keeps the address of the font and not a copy, as the header column test shows by
    // comparing pointers. m_normal must therefore be declared above it.
    CZelReport m_report{&m_normal};
};

// A header column writes its text into a cell of an existing row. With no row the call returns
// null and leaves no column behind. After AddRow() the same text lands in the first cell of that
// row.
TEST_F(ZelReportTest, AHeaderColumnNeedsARow) {
    CZelReportTable* table = m_report.AddTable();
    EXPECT_EQ(table->AddHeaderColumn("x", 10, 0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(table->Columns().empty());
    table->AddRow(nullptr);
    const CZelReportColumn* column = table->AddHeaderColumn("x", 10, 1, nullptr, nullptr);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->font, &m_normal) << "the table's default font";
    EXPECT_EQ(table->Rows()[0]->GetCell(0)->text, "x");
    // An index past the last cell or below zero gives null, so callers have to check the result
    // before using it.
    EXPECT_EQ(table->Rows()[0]->GetCell(1), nullptr);
    EXPECT_EQ(table->Rows()[0]->GetCell(-1), nullptr);
}

// Three rows each take away one source of the font: the first has a cell, row and column font, the
// second a row and column font, the third only the column's.
TEST_F(ZelReportTest, ACellTakesItsOwnFontElseTheRowsElseTheColumns) {
    const ZFontSpec cellFont = ZFontSpec::Pixels("Cell", 10);
    const ZFontSpec rowFont = ZFontSpec::Pixels("Row", 11);
    const ZFontSpec columnFont = ZFontSpec::Pixels("Column", 13);
    CZelReportTable* table = m_report.AddTable();
    table->AddColumn(100, CZelReportColumn::kLeft, &columnFont);
    table->AddRow(&rowFont)->AddCell("a", nullptr)->font = &cellFont;
    table->AddRow(&rowFont)->AddCell("b", nullptr);
    table->AddRow(nullptr)->AddCell("c", nullptr);
    m_report.Layout();
    ZRecordingDC dc;
    m_report.DrawPage(0, 0, 1, 1, dc);
    std::vector<std::string> faces;
    for (const std::string& call : dc.CallsOf("SelectFont(")) {
        faces.push_back(call);
    }
    ASSERT_EQ(faces.size(), 6u);  // each selected, then the previous one put back
    // Three cells make six calls, a select and a restore for each, so the fonts chosen for the
    // cells stand at the even indexes 0, 2 and 4.
    EXPECT_NE(faces[0].find("Cell"), std::string::npos) << faces[0];
    EXPECT_NE(faces[2].find("Row"), std::string::npos) << faces[2];
    EXPECT_NE(faces[4].find("Column"), std::string::npos) << faces[4];
}

TEST_F(ZelReportTest, CellsDrawTheirBordersAndAlignTheirTexts) {
    CZelReportBorder border;
    // Only one side is 2 wide, so a mix-up of the sides would change the number or the place of
    // the lines.
    border.Set(1, RGB(1, 0, 0), 2, RGB(2, 0, 0), 1, RGB(3, 0, 0), 1, RGB(4, 0, 0));
    CZelReportTable* table = m_report.AddTable();
    table->AddColumn(100, CZelReportColumn::kLeft, nullptr);
    table->AddColumn(50, CZelReportColumn::kRight, nullptr);
    table->AddColumn(60, CZelReportColumn::kCenter, nullptr);
    CZelReportRow* row = table->AddRow(20, nullptr);
    row->AddCell("left", &border);
    row->AddCell("right", nullptr);
    row->AddCell("centre", nullptr);
    m_report.Layout();
    ZRecordingDC dc;
    m_report.DrawPage(0, 0, 1, 1, dc);
    const std::vector<std::string> lines = dc.CallsOf("LineTo(");
    ASSERT_EQ(lines.size(), 5u);  // left 1, top 2, bottom 1, right 1
    EXPECT_EQ(dc.CallsOf("MoveTo(")[0], "MoveTo(0,0)");
    // The cell covers 0 to 100 across and 0 to 20 down. A side of width 2 becomes two lines, here
    // at y 0 and 1. The bottom line lies at 20 - 1 = 19 and the right one at 100 - 1 = 99, so both
    // stay inside the cell.
    EXPECT_EQ(lines[0], "LineTo(0,20)");
    EXPECT_EQ(lines[1], "LineTo(100,0)");
    EXPECT_EQ(lines[2], "LineTo(100,1)");
    EXPECT_EQ(lines[3], "LineTo(100,19)");
    EXPECT_EQ(lines[4], "LineTo(99,20)");
    const std::vector<std::string> texts = dc.CallsOf("DrawText(");
    ASSERT_EQ(texts.size(), 4u);
    // The text box of a left-aligned cell reaches 3 beyond the column's right edge (100 + 3), a
    // right-aligned one stops 3 short of it (150 - 3 = 147), and a centred one keeps the full
    // column from 150 to 210.
    EXPECT_NE(texts[0].find("\"left\",0,0,103,20"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("\"right\",100,0,147,20"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("\"centre\",150,0,210,20"), std::string::npos) << texts[2];
    // The footer, bottom right in the room below the page's content.
    EXPECT_NE(texts[3].find("\"Page 1/1\",0,920,636,970"), std::string::npos) << texts[3];
}

TEST_F(ZelReportTest, APageDrawsOnlyTheCellsThatMeetIt) {
    const FakeListSource list = NumberedList(100);
    // The flag false prints every row, whether it is selected or not.
    ListPrinter::Fill(list, m_report, false, m_normal, m_bold);
    const ReportPaginator::Grid grid = m_report.Layout();
    ASSERT_EQ(grid.Total(), 2);
    ZRecordingDC second;
    // The indexes 0, 1 pick the second page down, and 2, 2 are the page number and total that the
    // footer shows.
    m_report.DrawPage(0, 1, 2, 2, second);
    const std::vector<std::string> texts = second.CallsOf("DrawText(");
    // Header and 50 rows of 18 fill the first page (918 of 920); the second starts at row 51.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find("\"51 \""), std::string::npos) << texts.front();
    EXPECT_NE(texts.back().find("\"Page 2/2\""), std::string::npos) << texts.back();
    // Rows 51 to 100 with three cells each, plus the footer, make 151 texts. The header is not
    // drawn again on the second page.
    EXPECT_EQ(texts.size(), 50u * 3 + 1);
}

TEST_F(ZelReportTest, AListIsPrintedWithABoldHeaderAndOnlyTheSelectionWhenChosen) {
    const FakeListSource list = NumberedList(6);
    ListPrinter::Fill(list, m_report, true, m_normal, m_bold);
    const CZelReportTable& table = *m_report.Tables().at(0);
    ASSERT_EQ(table.Rows().size(), 4u);  // header and rows 2, 4, 6
    const CZelReportRow& header = *table.Rows()[0];
    EXPECT_EQ(header.GetHeight(), 18);
    // The position and name texts end in a blank, while the time header has none.
    EXPECT_EQ(header.GetCell(0)->text, "Pos ");
    EXPECT_EQ(header.GetCell(2)->text, "Time");
    EXPECT_EQ(header.GetCell(0)->border->topWidth, 2);
    EXPECT_EQ(header.GetCell(0)->border->bottomWidth, 2);
    ASSERT_EQ(table.Columns().size(), 3u);
    EXPECT_EQ(table.Columns()[0]->alignment, CZelReportColumn::kRight);
    EXPECT_EQ(table.Columns()[1]->alignment, CZelReportColumn::kLeft);
    EXPECT_EQ(table.Columns()[2]->alignment, CZelReportColumn::kRight) << "centred prints right";
    EXPECT_EQ(table.Columns()[1]->width, 250);
    // The bold font belongs to the column and the normal font to the data rows. Since a row's font
    // goes before the column's, bold reaches only the cells whose row brings no font.
    EXPECT_EQ(table.Columns()[1]->font, &m_bold);
    const CZelReportRow& row = *table.Rows()[1];
    EXPECT_EQ(row.GetHeight(), 18);
    EXPECT_EQ(row.GetFont(), &m_normal);
    EXPECT_EQ(row.GetCell(1)->text, "Driver 2 ");
    EXPECT_EQ(row.GetCell(1)->border->bottomWidth, 1);
    EXPECT_EQ(row.GetCell(1)->border->bottomColor, RGB(0xC0, 0xC0, 0xC0));
}

// The header and 120 rows are 121 lines. At 51 lines to a page that makes 51 + 51 + 19, so three
// pages, and row 117 is on the last one.
TEST_F(ZelReportTest, AThreePagePdfHoldsItsPagesAndTexts) {
    if (!fs::exists("/usr/bin/pdftotext") || !fs::exists("/usr/bin/pdfinfo")) {
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    const FakeListSource list = NumberedList(120);
    ListPrinter::Fill(list, m_report, false, m_normal, m_bold);
    TempDir folder;
    const std::string path = (folder.Path() / "report.pdf").string();
    ASSERT_TRUE(m_report.WritePdf(path));
    // The quotes keep the path one shell word, and the time limit ends a tool that hangs, so the
    // test run goes on.
    const std::string info = CommandOutput("timeout 60 pdfinfo '" + path + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\n"))) << info;
    const std::string text = CommandOutput("timeout 60 pdftotext -layout '" + path + "' -");
    EXPECT_NE(text.find("Page 3/3"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Driver 117"), std::string::npos);
    EXPECT_NE(CommandOutput("timeout 60 pdfinfo '" + path + "'").find("A4"), std::string::npos);
}

TEST_F(ZelReportTest, ExportPdfAsksForTheFileAndAddsTheExtension) {
    // ExportPdf() takes no dialog argument, yet its questions and messages arrive in this object,
    // so it has to exist before the first call.
    FakeServices services;
    TempDir folder;
    const FakeListSource list = NumberedList(3);
    ListPrinter::Fill(list, m_report, false, m_normal, m_bold);
    // No answer has been queued for the file dialog yet, which counts as cancelling: the result is
    // false and nothing is written.
    EXPECT_FALSE(m_report.ExportPdf());  // cancelled
    ASSERT_EQ(services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(services.fileDialog.asked[0].title, "Save PDF File");
    EXPECT_EQ(services.fileDialog.asked[0].filter, "PDF files (*.pdf)");
    // The check for an existing extension minds the case: "b.pdf" stays as typed, but "c.PDF" gets
    // a second extension.
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {{"a", "a.pdf"}, {"b.pdf", "b.pdf"}, {"c.PDF", "c.PDF.pdf"}};
    for (const auto& c : cases) {
        services.fileDialog.answers.push_back({true, (folder.Path() / c.typed).string(), 0});
        EXPECT_TRUE(m_report.ExportPdf()) << c.typed;
        // A PDF file starts with these five characters, so the check proves both the name and that
        // real content was written.
        EXPECT_EQ(ReadFile(folder.Path() / c.written).substr(0, 5), "%PDF-") << c.typed;
    }
    // A folder with the wanted name makes it impossible to open the file for writing. The single
    // message box counted below also shows that cancelling and the three good exports displayed
    // none.
    fs::create_directory(folder.Path() / "taken.pdf");
    services.fileDialog.answers.push_back({true, (folder.Path() / "taken.pdf").string(), 0});
    EXPECT_FALSE(m_report.ExportPdf());
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    EXPECT_EQ(services.messageBox.shown[0].caption, "Export error");
}

TEST_F(ZelReportTest, PageOneOfAPrintedListAsAPicture) {
    const FakeListSource list = NumberedList(80);
    ListPrinter::Fill(list, m_report, false, m_normal, m_bold);
    const ReportPaginator::Grid grid = m_report.Layout();
    const ZSize page = m_report.GetPageSize();
    // The page size covers only the content, so the footer's height is added to keep "Page 1/2" in
    // the picture. Two pixels for each report unit make the text sharper.
    QImage image(page.cx * 2, (page.cy + ReportPaginator::kFooterHeight) * 2,
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs a background before anything is drawn.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved. The device goes first, as it
        // draws through the painter.
        QPainter painter(&image);
        // The window keeps the report's own units while the painter scales them up to the doubled
        // image.
        painter.setWindow(0, 0, page.cx, page.cy + ReportPaginator::kFooterHeight);
        ZQtDC dc(&painter, true);
        m_report.DrawPage(0, 0, 1, grid.Total(), dc);
    }
    fs::create_directories(Screenshot::Folder());
    const std::string path = Screenshot::Folder() + "/ZelReportTest-report-page.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
