// The printed standings of a 12-round season of 300 competitors (points per run and per event,
// the Drop column), laid out and written as PDF, beside a 50-page printed list written the same
// way.
#include "bench/console/ChampionshipSeason.h"
#include "bench/console/ListPdfBaseline.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipReportBuilder.h"
#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReport.h"
#include "tests/support/TempDir.h"

#include <QPageSize>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_ChampionshipReportPdf(benchmark::State& state) {
    Championship::CChampionship championship(1, 1);
    championship.SetName("Club Championship");
    championship.SetSeason("2026");
    championship.SetViewMode(Championship::kViewRunEvent);
    FillSeason(championship, 12);
    championship.Calculate();
    Championship::CChampionshipReportBuilder builder;
    builder.SetFonts();
    builder.AddChampionship(&championship);
    builder.SetLayout(Championship::CChampionshipReportBuilder::kLayoutBoth);
    TempDir folder;
    const std::string path = (folder.Path() / "standings.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        CZelReport report(&builder.RegularFont());
        report.Printer().setPageSize(QPageSize(QPageSize::A4));
        builder.Fill(report,
                     ReportPaginator::GetPageSize(report.GetPaperSize(), report.IsLandscape()).cx,
                     "Printed: 12/17/26 00:00:00");
        if (!report.WritePdf(path)) {
            state.SkipWithError("not written");
            break;
        }
        pages = ReportPaginator::CountPages(report.Tables(), report.GetPageSize()).Total();
    }
    std::error_code error;
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, error));
}
BENCHMARK(BM_ChampionshipReportPdf)->Unit(benchmark::kMillisecond);

// The yardstick: 50 pages of a printed list.
void BM_ListPdf50Pages(benchmark::State& state) {
    RunListPdf50Pages(state);
}
BENCHMARK(BM_ListPdf50Pages)->Unit(benchmark::kMillisecond);

}  // namespace
