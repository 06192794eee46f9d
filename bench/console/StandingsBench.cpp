// A season's standings: 20 rounds of 300 competitors with 3 results each (18,000 results),
// calculated whole (matching across rounds, totals, best 15 rounds, order, distances). The
// baseline copies the same 18,000 points and places into a plain vector. The size of the
// season's stored document is reported beside them.
#include "bench/console/ChampionshipSeason.h"
#include "console/championship/Championship.h"
#include "core/foundation/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Item {
    double points;
    std::string position;
};

void BM_PlainCopyOfTheItems(benchmark::State& state) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    size_t items = 0;
    for (auto _ : state) {
        std::vector<Item> copy;
        for (const auto& round : championship.GetRounds().Items()) {
            for (const auto& competitor : round->GetCompetitors().Items()) {
                for (const auto& row : competitor->GetResults().Items()) {
                    copy.push_back({row->GetPoints(), row->GetPosition()});
                }
            }
        }
        items = copy.size();
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_PlainCopyOfTheItems)->Unit(benchmark::kMillisecond);

void BM_Calculate(benchmark::State& state) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    for (auto _ : state) {
        championship.Calculate();
        benchmark::DoNotOptimize(championship.GetStandings().GetCount());
    }
    state.counters["standings"] = static_cast<double>(championship.GetStandings().GetCount());
}
BENCHMARK(BM_Calculate)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    size_t bytes = 0;
    for (auto _ : state) {
        CXmlDocument document;
        championship.WriteXml(document);
        bytes = document.GetDocumentUtf8().size();
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

}  // namespace
