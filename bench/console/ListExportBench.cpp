// Exporting a long list: 10,000 rows of 12 columns to CSV and to HTML, beside one plain write of
// as many bytes as the CSV file (through the same temporary file, flush and rename), each with
// the peak memory it adds; and a 50-page list written as PDF.
#include "bench/ProcessMemory.h"
#include "console/ui/ListExport.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZelReport.h"
#include "core/foundation/FileFunctions.h"
#include "platform/ui/ZFontSpec.h"
#include "tests/console/kit/FakeListSource.h"
#include "tests/support/TempDir.h"

#include <QPageSize>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 12;

// A results list: position, number, names, class, laps, times and gaps.
FakeListSource ResultList(int rows) {
    FakeListSource list;
    const char* headers[kColumns] = {"Pos",  "No.",  "Name",     "Class", "Laps", "Total",
                                     "Diff", "Gap",  "Best Tm", "In Lap", "Speed", "Status"};
    for (int c = 0; c < kColumns; ++c) {
        list.columns.push_back({headers[c], c == 2 ? IListSource::kAlignLeft
                                                    : IListSource::kAlignRight,
                                60 + c});
    }
    for (int r = 0; r < rows; ++r) {
        FakeListSource::Row row;
        const std::string n = std::to_string(r + 1);
        row.cells = {n,        std::to_string(100 + r % 900), "Driver \"" + n + "\" Smith",
                     "Class " + std::to_string(r % 4), std::to_string(50 - r % 7),
                     "1:23:45.678", "+" + std::to_string(r % 60) + ".123", "+0.456",
                     "1:31.234", "14",  "187.3", "Running"};
        if (r % 3 == 0) {
            row.colors.assign(kColumns, {RGB(255, 255, 255), RGB(168, 14, 10)});
        }
        list.rows.push_back(row);
    }
    return list;
}

const FakeListSource& Shared() {
    static const FakeListSource list = ResultList(kRows);
    return list;
}

void Measure(benchmark::State& state, const std::function<bool(const std::string&)>& write) {
    TempDir folder;
    const std::string path = (folder.Path() / "export").string();
    long extraKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        if (!write(path)) {
            state.SkipWithError("not written");
            break;
        }
        state.PauseTiming();
        extraKb = std::max(extraKb, StatusKb("VmHWM:") - before);
        state.ResumeTiming();
    }
    std::error_code error;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, error));
    state.counters["peak_extra_mb"] = static_cast<double>(extraKb) / 1024.0;
}

void BM_ExportCsv(benchmark::State& state) {
    const ListExport writer(Shared());
    Measure(state, [&](const std::string& path) { return writer.ExportCsv(path); });
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_ExportHtml(benchmark::State& state) {
    const ListExport writer(Shared());
    Measure(state, [&](const std::string& path) {
        return writer.ExportHtml("Footer", path, "Results", "Race", "Heat 1");
    });
}
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond);

// The yardstick: the CSV file's bytes, already in memory, written the same way.
void BM_PlainWriteOfTheCsvBytes(benchmark::State& state) {
    const std::string bytes = ListExport(Shared()).BuildCsv();
    Measure(state, [&](const std::string& path) {
        return ReplaceFileContent(path, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0;
    });
}
BENCHMARK(BM_PlainWriteOfTheCsvBytes)->Unit(benchmark::kMillisecond);

// 50 A4 pages of a printed list: columns that fit the page's width, 50 rows under the header
// on the first page and 51 rows of 18 units on each further one.
void BM_Pdf50Pages(benchmark::State& state) {
    FakeListSource list = ResultList(50 + 49 * 51);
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
BENCHMARK(BM_Pdf50Pages)->Unit(benchmark::kMillisecond);

}  // namespace
