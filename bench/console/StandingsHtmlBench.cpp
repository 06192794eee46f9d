// The standings page of a season of 20 rounds × 300 competitors (see ChampionshipSeason.h):
// its HTML built, beside the Calculate of the same championship, with the page's size; and the
// page loaded into the console's browser. Each in both forms: the page as published, and its
// view form, which the console's browser is given.
#include "bench/console/ChampionshipSeason.h"
#include "console/championship/Championship.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class Owner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string&) override {}
    bool CanOpenExternalLink(const std::string&) override { return false; }
};

// The season, calculated, in the view mode with the most columns.
struct Season {
    Season() {
        FillSeason(championship);
        championship.SetViewMode(Championship::kViewRunEvent);
        championship.Calculate();
    }
    Championship::CChampionship championship{1, -1};
};

void BM_Calculate(benchmark::State& state) {
    Season season;
    for (auto _ : state) {
        season.championship.Calculate();
        benchmark::DoNotOptimize(season.championship.GetStandings().GetCount());
    }
}
BENCHMARK(BM_Calculate)->Unit(benchmark::kMillisecond);

void BM_StandingsHtml(benchmark::State& state) {
    Season season;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = season.championship.GetStandingsHtml(true, true);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StandingsHtml)->Unit(benchmark::kMillisecond);

void BM_StandingsViewHtml(benchmark::State& state) {
    Season season;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = season.championship.GetStandingsViewHtml(true, true);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StandingsViewHtml)->Unit(benchmark::kMillisecond);

// Loads the page into a browser of the console's usual size, again and again.
void LoadRepeatedly(benchmark::State& state, const std::string& page) {
    Owner owner;
    CHtmlView view(nullptr, owner);
    view.resize(1280, 800);
    for (auto _ : state) {
        view.SetPageHtml(page);
        benchmark::DoNotOptimize(view.document());
    }
}

// The page as published, loaded as the browser showed it before it was given the view form.
void BM_HtmlViewLoad(benchmark::State& state) {
    Season season;
    LoadRepeatedly(state, season.championship.GetStandingsHtml(true, true));
}
BENCHMARK(BM_HtmlViewLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The view form, as the console's browser is given it.
void BM_HtmlViewLoadViewForm(benchmark::State& state) {
    Season season;
    LoadRepeatedly(state, season.championship.GetStandingsViewHtml(true, true));
}
BENCHMARK(BM_HtmlViewLoadViewForm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
