// A printed results table: one page of 100 rows and 12 columns drawn into a 300 dpi picture,
// beside drawing the same texts at the same places with QPainter alone; and the record of a
// 30-column table written and read back.
#include "console/printing/PrintDatablock.h"
#include "console/printing/Table.h"
#include "core/comm/VxView.h"
#include "platform/ui/ZQtDC.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ViewMessages;

constexpr int kRows = 100;
constexpr int kColumns = 12;
// 82 page units make an inch, so one unit is about 3.66 dots and a row of 9 units is about 33 dots
// high.
constexpr double kDotsPerUnit = 300.0 / 82.0;
// A4 at 300 dots to the inch.
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

// The constructor gives the view its columns, sets up the table and shows the view in it, and only
// then applies the rows, so the table is already connected when the data arrives. After that the
// page is only drawn, and both page benchmarks use the same one.
struct ResultsPage {
    ResultsPage() : view("lgView_Results", 1, false, CParameters(), 0) {
        std::vector<Column> columns;
        for (int c = 0; c < kColumns; ++c) {
            columns.push_back(
                {3, "lgHeader_Col" + std::to_string(c), "Column " + std::to_string(c)});
        }
        ApplyColumns(view, ColumnBlock({}, columns));
        std::vector<Bytes> rows;
        for (int r = 1; r <= kRows; ++r) {
            std::vector<Bytes> cells;
            for (int c = 0; c < kColumns; ++c) {
                // Every seventh row, 7 to 98, carries 21 in its cells instead of 0, so 14 of the
                // 100 rows differ from the rest.
                cells.push_back(StringCell("R" + std::to_string(r) + " value " + std::to_string(c),
                                           static_cast<uint8_t>(r % 7 == 0 ? 21 : 0)));
            }
            rows.push_back(Row(r, 0, Cat(cells)));
        }
        window.printScale = kDotsPerUnit;
        CDrawObjectContext context;
        context.owner = &window;
        table = std::make_unique<ViewedTable>(context);
        table->MoveTo({110, 30});
        table->SetSize(660, 930);
        table->titleHeight = 20;
        table->headerHeight = 15;
        table->rowHeight = 9;
        // All 100 rows belong to one table, so the single page drawn holds the whole result.
        table->rowsPerTable = kRows;
        table->horizontalLine = 1;
        table->verticalLine = 1;
        table->markSpecialFields = 1;
        table->title = "Results";
        for (int c = 0; c < kColumns; ++c) {
            CTableColumn column;
            column.key = "lgHeader_Col" + std::to_string(c);
            column.displayText = "Column^" + std::to_string(c);
            // Twelve columns of 55 units add up to 660, the width given to SetSize above.
            column.width = 55;
            column.dataBackground = c % 2 == 0 ? 0x00F0F0F0 : 0x00FFFFFF;
            table->Columns().push_back(column);
        }
        // Taken after the loop, because the sum needs all the columns in place.
        table->columnsWidth = table->GetColumnsWidth();
        table->Show(&view);
        ApplyFull(view, Update({}, rows));
    }

    // The page as a 300 dpi printer takes it.
    FakeDesignerWindow window;
    // The window and the view are declared before the table, which is given pointers to both.
    // Members are destroyed in reverse order, so the table goes first.
    CVxView view;
    std::unique_ptr<ViewedTable> table;
};

class PrintingDC : public ZQtDC {
public:
    using ZQtDC::ZQtDC;
    // Reports a printer although the target is an image, so code that asks the device context
    // takes its printing path.
    bool IsPrinting() const override { return true; }
};

void BM_DrawResultsPage(benchmark::State& state) {
    ResultsPage page;
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // The fill is inside the timed loop here and in the baseline, so both carry the same cost
        // for clearing the page.
        image.fill(Qt::white);
        PrintingDC dc(&image, true);
        page.table->Draw(&dc, false, 1);
    }
}
BENCHMARK(BM_DrawResultsPage)->Unit(benchmark::kMillisecond);

// The baseline: the same texts in the same cells, drawn with QPainter::drawText alone.
void BM_DrawTextsAlone(benchmark::State& state) {
    ResultsPage page;
    const CTable& table = *page.table;
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    QFont font("Arial");
    // 7 units are about 25.6 dots; the cast cuts this to 25 pixels.
    font.setPixelSize(static_cast<int>(7 * kDotsPerUnit));
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        int offset = 0;
        for (size_t c = 0; c < table.Columns().size(); ++c) {
            for (int r = 0; r < kRows; ++r) {
                // 36 is the title's 20 units, the header's 15 and one more. With the table at y =
                // 30, row 10 starts at 30 + 36 + 90 = 156 and ends at 165.
                const int top = table.GetY() + 36 + r * table.rowHeight;
                const ZRect cell = page.window.PageToDevice(
                    {table.GetX() + offset + 5, top, table.GetX() + offset + 49, top + 9});
                // The cell lookup and the conversion to QString are timed too. Lines, backgrounds,
                // title and header are left out, so the difference to BM_DrawResultsPage is the
                // cost of everything beyond the texts.
                painter.drawText(
                    QRect(cell.left, cell.top, cell.Width(), cell.Height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(page.view.GetVisibleRow(static_cast<size_t>(r))
                                               ->GetCell(static_cast<int32_t>(c))
                                               ->GetText()));
            }
            // Columns advance by 54 units: column 2 starts at 108, and its text runs from 113 to
            // 157 measured from the table's left edge.
            offset += 54;
        }
    }
}
BENCHMARK(BM_DrawTextsAlone)->Unit(benchmark::kMillisecond);

void BM_TableRecordRoundTrip(benchmark::State& state) {
    // This table has no view behind it; only its settings and its 30 columns go through the
    // record.
    CTable table{CDrawObjectContext{}};
    table.title = "Results";
    table.viewName = "lgView_Results";
    for (int c = 0; c < 30; ++c) {
        CTableColumn column;
        column.key = "lgHeader_Col" + std::to_string(c);
        column.title = "Column " + std::to_string(c);
        column.displayText = column.title;
        table.Columns().push_back(column);
    }
    for (auto _ : state) {
        CPrintDatablock block;
        table.Serialize(block, 22, true);
        CPrintDatablock loaded;
        loaded.Load(block.GetData(), block.GetLength());
        int32_t kind = 0;
        // Writing puts the object's kind at the front, but reading expects it to be taken already,
        // as a reader needs the kind to choose the class. Without this line every later field
        // would be read four bytes too early.
        loaded.GetInt32(kind);
        CTable read{CDrawObjectContext{}};
        benchmark::DoNotOptimize(read.Serialize(loaded, 22, false));
    }
}
BENCHMARK(BM_TableRecordRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
