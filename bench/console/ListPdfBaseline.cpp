/*
 * Builds a results list whose cells are computed from the row index, so the same count gives the
 * same rows, and times printing such a list to PDF. RunListPdf50Pages takes its rows from
 * ResultList, narrows the columns, then in each iteration fills a new report and writes it to the
 * same path in a temporary folder. Counting the pages falls within the timed loop too.
 */
#include "bench/console/ListPdfBaseline.h"

#include "console/ui/ListPrinter.h"
#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReport.h"
#include "platform/ui/ZFontSpec.h"
#include "tests/support/TempDir.h"

#include <QPageSize>
#include <QPrinter>

#include <string>

namespace {

constexpr int kColumns = 12;

}  // namespace

FakeListSource ResultList(int rows) {
    FakeListSource list;
    const char* headers[kColumns] = {"Pos",  "No.", "Name",    "Class",  "Laps",  "Total",
                                     "Diff", "Gap", "Best Tm", "In Lap", "Speed", "Status"};
    for (int c = 0; c < kColumns; ++c) {
        list.columns.push_back(
            {headers[c], c == 2 ? IListSource::kAlignLeft : IListSource::kAlignRight, 60 + c});
    }
    for (int r = 0; r < rows; ++r) {
        FakeListSource::Row row;
        const std::string n = std::to_string(r + 1);
        row.cells = {n,
                     std::to_string(100 + r % 900),
                     "Driver \"" + n + "\" Smith",
                     "Class " + std::to_string(r % 4),
                     std::to_string(50 - r % 7),
                     "1:23:45.678",
                     "+" + std::to_string(r % 60) + ".123",
                     "+0.456",
                     "1:31.234",
                     "14",
                     "187.3",
                     "Running"};
        // Every third row, starting with the first, gets a colour pair for each column, so the
        // list mixes coloured and plain rows.
        if (r % 3 == 0) {
            row.colors.assign(kColumns, {RGB(255, 255, 255), RGB(168, 14, 10)});
        }
        list.rows.push_back(row);
    }
    return list;
}

void RunListPdf50Pages(benchmark::State& state) {
    // 50 + 49 * 51 = 2549 rows: the first page and 49 full further ones.
    FakeListSource list = ResultList(50 + 49 * 51);
    // ResultList makes the columns 60 to 71 wide, 786 in all; at 55 each they take 660.
    for (FakeListSource::Column& column : list.columns) {
        column.width = 55;
    }
    const ZFontSpec normal = ZFontSpec::Pixels("", 12);
    const ZFontSpec bold = ZFontSpec::Pixels("", 12, 700);
    TempDir folder;
    int pages = 0;
    for (auto _ : state) {
        CZelReport report(&normal);
        report.Printer().setPageSize(QPageSize(QPageSize::A4));
        ListPrinter::Fill(list, report, false, normal, bold);
        if (!report.WritePdf((folder.Path() / "list.pdf").string())) {
            state.SkipWithError("not written");
            break;
        }
        pages = ReportPaginator::CountPages(report.Tables(), report.GetPageSize()).Total();
    }
    state.counters["pages"] = pages;
}
