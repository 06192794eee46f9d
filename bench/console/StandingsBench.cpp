// A season's standings: 20 rounds of 300 competitors with 3 results each (18,000 results),
// calculated whole (matching across rounds, totals, best 15 rounds, order, distances). The
// baseline copies the same 18,000 points and places into a plain vector. The size of the
// season's stored document is reported beside them.
#include "console/championship/Championship.h"
#include "core/foundation/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kRounds = 20;
constexpr int32_t kCompetitors = 300;
constexpr int32_t kResults = 3;

// Competitors keep their number and class all season; every fifth misses a round. Points fall
// with the place, so totals tie now and then.
void FillSeason(Championship::CChampionship& championship) {
    championship.SetValidMethod(Championship::kValidEvents);
    championship.SetValidCount(15);
    for (int32_t r = 0; r < kRounds; ++r) {
        Championship::CRound& round = *championship.AddRound();
        round.SetName("Round " + std::to_string(r + 1));
        for (int32_t id = 1; id <= kResults; ++id) {
            Championship::CRoundResult& result = *round.AddResult();
            result.SetId(id);
            result.SetName("Race " + std::to_string(id));
        }
        for (int32_t c = 0; c < kCompetitors; ++c) {
            if ((c + r) % 5 == 0 && c % 7 == 0) {
                continue;
            }
            const int32_t place = (c * 7 + r * 13) % kCompetitors + 1;
            Championship::CRoundCompetitor& competitor = *round.AddCompetitor();
            competitor.SetNumber(std::to_string(c + 1));
            competitor.SetClass(c % 3 == 0 ? "Pro" : "Club");
            competitor.SetFirstName("Driver");
            competitor.SetLastName(std::to_string(c + 1));
            competitor.SetPosition(std::to_string(place));
            for (int32_t id = 1; id <= kResults; ++id) {
                Championship::CCompetitorResult& row = *competitor.AddResult();
                row.SetId(id);
                row.SetPoints(place <= 20 ? 21 - place : 0.5);
                row.SetPosition(std::to_string((place + id) % kCompetitors + 1));
            }
        }
    }
}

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
