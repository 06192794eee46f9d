// Exporting a long list: 10,000 rows of 12 columns to CSV and to HTML, beside one plain write of
// as many bytes as the CSV file (through the same temporary file, flush and rename), each with
// the peak memory it adds; and a 50-page list written as PDF.
#include "bench/console/FileExportMeasure.h"
#include "bench/console/ListPdfBaseline.h"
#include "console/ui/ListExport.h"
#include "core/foundation/FileFunctions.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

constexpr int kRows = 10000;

const FakeListSource& Shared() {
    static const FakeListSource list = ResultList(kRows);
    return list;
}

void Measure(benchmark::State& state, const std::function<bool(const std::string&)>& write) {
    TempDir folder;
    const std::string path = (folder.Path() / "export").string();
    MeasureFileExport(state, path, [&] { return write(path); });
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

// 50 A4 pages of a printed list.
void BM_Pdf50Pages(benchmark::State& state) {
    RunListPdf50Pages(state);
}
BENCHMARK(BM_Pdf50Pages)->Unit(benchmark::kMillisecond);

}  // namespace
