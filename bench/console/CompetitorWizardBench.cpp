// The competitor import wizard's row page over 10,000 rows of an entry list: a header click
// (sort and redraw), the page shown (the cells its list asks for against the cells of the rows in
// view), and the import from Next to the finish page's count against the scripted result
// manager.
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportCompetitorCreatePage.h"
#include "console/exchange/ImportCompetitorFinishPage.h"
#include "console/exchange/ImportRowList.h"
#include "console/exchange/ImportWizardRoad.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kRows = 10'000;
constexpr int kColumns = 16;
const char* const kNames[] = {"Abbott", "Berg", "Crabb", "Dahl", "Eck", "Fink", "Gabler", "Holm"};

std::string EntryList() {
    std::string text = "No;FirstName;LastName;Class;Additional3\n";
    for (int i = 0; i < kRows; ++i) {
        text += std::to_string(1000 + (i * 7919) % kRows) + ";Rider" + std::to_string(i) + ";" +
                kNames[i % 8] + ";Class " + std::to_string(i % 10) + ";Club " +
                std::to_string((i * 31) % 97) + "\n";
    }
    return text;
}

// The import wizard's importer over the entry list, for the event of the scripted result manager,
// and its row page shown.
class RowPage {
public:
    RowPage() {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_importer.Attach(&m_echo.Comm(), nullptr);
        m_importer.SetTargetId(RMCommFixture::kEvent);
        m_echo.Answer();
        const std::string text = EntryList();
        m_importer.SplitLine(text, '\0', ';');
        m_importer.DetectHeader();
        m_page = std::make_unique<CImportCompetitorCreatePage>(&m_echo.Comm(), m_importer, m_road);
        m_page->resize(640, 400);
        m_page->show();
        QApplication::processEvents();
    }
    ~RowPage() { CZelStyleTable::SetCurrent(nullptr); }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CImportCompetitor m_importer;
    ImportWizardRoad m_road{m_importer};
    std::unique_ptr<CImportCompetitorCreatePage> m_page;
};

void BM_HeaderSort(benchmark::State& state) {
    RowPage page;
    for (auto _ : state) {
        page.m_page->OnHeaderClick(10);
        page.m_page->List().viewport()->repaint();
    }
    state.counters["rows"] = kRows + 1;
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond);

void BM_ShowPage(benchmark::State& state) {
    RowPage page;
    CImportRowList& list = page.m_page->List();
    uint64_t asked = 0;
    for (auto _ : state) {
        list.ResetCellsAsked();
        page.m_page->ActivatePage(true);
        list.viewport()->repaint();
        asked = list.GetCellsAsked();
    }
    state.counters["cells_asked"] = static_cast<double>(asked);
    // The rows in view, the one cut by the bottom edge included, each of every column.
    state.counters["cells_in_view"] = static_cast<double>((list.GetCountPerPage() + 1) * kColumns);
}
BENCHMARK(BM_ShowPage)->Unit(benchmark::kMillisecond);

void BM_ImportToFinishCount(benchmark::State& state) {
    std::string count;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<RowPage>();
        CImportCompetitorFinishPage finish(nullptr, &page->m_echo.Comm(), page->m_importer,
                                           page->m_road);
        finish.show();
        state.ResumeTiming();
        page->m_page->OnLeavePage();
        finish.ActivatePage(true);
        page->m_echo.Answer();
        count = finish.CountText().GetWindowTextUtf8();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetLabel(count);
}
BENCHMARK(BM_ImportToFinishCount)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
