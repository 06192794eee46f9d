// The championship page showing a season of 20 rounds × 300 competitors (see
// ChampionshipSeason.h) over a scripted result manager: a refresh of the shown championship (its
// standings calculated, the standings page written and loaded into the console's browser), and a
// place-up round trip (the link's move and save, the server's echo read back into the list and
// the page refreshed from it). Beside them, the standings page loaded into a bare browser.
#include "bench/console/ChampionshipSeason.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "console/ui/ZelStyleTable.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// One console showing the season's championship on its championship page.
struct SeasonPage {
    SeasonPage() {
        styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&styles);
        echo.Load();
        page = std::make_unique<CChampionshipPage>(nullptr, &echo.Comm());
        page->resize(1400, 800);
        page->InitDialog();
        page->show();
        QCoreApplication::processEvents();
        CChampionshipList& list = *page->Presenter()->GetList();
        std::unique_ptr<Championship::CChampionship> made = list.CreateChampionship();
        made->SetName("Season");
        made->SetSeason("2026");
        FillSeason(*made);
        list.SaveChampionship(std::move(made));
        echo.Answer();
        Championship::CChampionship* season = list.GetFirst();
        page->Presenter()->OnHtmlAction("?action=5&id=" +
                                        std::to_string(season->GetSequenceNumber()));
        page->Presenter()->SetShowTies(true);
    }
    ~SeasonPage() {
        const std::string preview = page->GetPreviewPath();
        page.reset();
        CZelStyleTable::SetCurrent(nullptr);
        std::remove(preview.c_str());
    }

    CZelStyleTable styles;
    ResultManagerEcho echo;
    std::unique_ptr<CChampionshipPage> page;
};

void BM_PageRefresh(benchmark::State& state) {
    SeasonPage season;
    for (auto _ : state) {
        season.page->Presenter()->RefreshShown();
        benchmark::DoNotOptimize(season.page->Browser()->document());
    }
    state.counters["standings"] = static_cast<double>(
        season.page->Presenter()->GetShownChampionship()->GetStandings().GetCount());
}
BENCHMARK(BM_PageRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaceUpRoundTrip(benchmark::State& state) {
    SeasonPage season;
    for (auto _ : state) {
        season.page->Presenter()->OnHtmlAction("?action=1&id=2");
        season.echo.Answer();
        benchmark::DoNotOptimize(season.page->Presenter()->GetShownChampionship());
    }
}
BENCHMARK(BM_PlaceUpRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

class Owner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string&) override {}
    bool CanOpenExternalLink(const std::string&) override { return false; }
};

// The baseline: the same standings page loaded into a browser of the same size, nothing else.
void BM_BareBrowserLoad(benchmark::State& state) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    championship.Calculate();
    const std::string page = championship.GetStandingsHtml(true, true);
    Owner owner;
    CHtmlView view(nullptr, owner);
    view.resize(1000, 760);
    for (auto _ : state) {
        view.SetPageHtml(page);
        benchmark::DoNotOptimize(view.document());
    }
}
BENCHMARK(BM_BareBrowserLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
