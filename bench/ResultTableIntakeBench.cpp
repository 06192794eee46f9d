// The result table fed as the data manager feeds it: a race on a track of four timelines (the
// line and three splits) and three sections, with a green flag before the start.
// - BM_IncrementalPassing/N: one new passing message (the next crossing of the race, in time
//   order) for a run of N competitors, from the message to the updated lists and gaps.
// - BM_RecalculateDay: the full recalculation of a 24-hour run of 60 cars on four timelines
//   (200,000 passings).
// - BM_LapRowMemory: the resident memory the table adds for 400,000 lap rows (four timelines,
//   three sections), reported as the counter "MB"; the passings themselves are loaded before.
// - BM_LatePassingDay/N: in the same 24-hour run, a passing at the line that arrives after the
//   newest one, held back N passings from the generated stream: 200 (a passing of the last
//   minutes, the best case), 20,000 (about two and a half hours late) and 190,000 (one of the
//   race's first hours, given at its end: the worst case); from its message to the end of the
//   recalculation it makes (the ticks until then included). The median and the slowest of 24
//   such passings, each given after a passing newer than all before it on the run that holds
//   the ones before it, and how many of their recalculations resumed from a saved point
//   ("resumed"). Beside it in the same run: BM_RecalculateDay.
// Baseline: BM_SortPassingsBaseline, the time sort of the 200,000 passings alone.
#include "bench/IntakeRace.h"
#include "core/model/BasePassing.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kTimelines = IntakeRace::kTimelines;
constexpr int64_t kSecond = IntakeRace::kSecond;

long ResidentPages() {
    long size = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(file);
    }
    return resident;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_IncrementalPassing(benchmark::State& state) {
    const auto competitors = static_cast<uint32_t>(state.range(0));
    IntakeRace race(competitors, 90 * kSecond);
    // Ten laps of the race are in before the measured passings.
    race.Generate(1 + 10 * kTimelines * competitors);
    race.LoadAll();
    for (auto _ : state) {
        race.FeedNext();
        state.PauseTiming();
        race.Module().ClearSent();
        state.ResumeTiming();
    }
    if (race.Table().GetLeaderLaps() < 10) {
        state.SkipWithError("the race made no laps");
    }
}
BENCHMARK(BM_IncrementalPassing)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Iterations(4000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// 200,000 passings of 60 cars on four timelines make about 833 laps each: a lap of 104 s.
void BM_RecalculateDay(benchmark::State& state) {
    IntakeRace race(60, 104 * kSecond);
    race.Generate(200'000);
    race.LoadAll();
    for (auto _ : state) {
        race.Table().Recalculate(true);
    }
    if (race.Table().GetLeaderLaps() < 800) {
        state.SkipWithError("the day race is too short");
    }
    state.counters["laps"] = static_cast<double>(race.Table().GetLeaderLaps());
}
BENCHMARK(BM_RecalculateDay)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LatePassingDay(benchmark::State& state) {
    constexpr size_t kLate = 24;
    const auto apart = static_cast<ptrdiff_t>(state.range(0));
    IntakeRace race(60, 104 * kSecond);
    race.Generate(200'000);
    // The 24 newest passings at the line come last, one by one, each followed by one of 24
    // passings at the line held back from about N passings before the newest: the table has
    // seen a newer passing at the line before each late one (only line passings make laps).
    std::vector<CBasePassing>& generated = race.Generated();
    const auto atLine = [](const CBasePassing& p) {
        return p.GetTimelineId() == IntakeRace::kFirstTimeline;
    };
    std::vector<ptrdiff_t> newestAt;
    for (auto index = static_cast<ptrdiff_t>(generated.size()) - 1;
         index > 0 && newestAt.size() < kLate; --index) {
        if (atLine(generated[static_cast<size_t>(index)])) {
            newestAt.push_back(index);
        }
    }
    std::vector<ptrdiff_t> lateAt;
    for (ptrdiff_t index = static_cast<ptrdiff_t>(generated.size()) - 1 - apart;
         index > 0 && lateAt.size() < kLate; --index) {
        if (atLine(generated[static_cast<size_t>(index)])) {
            lateAt.push_back(index);
        }
    }
    if (newestAt.size() < kLate || lateAt.size() < kLate || lateAt.front() >= newestAt.back()) {
        state.SkipWithError("the race has too few passings at the line for the distance");
        return;
    }
    // Oldest first, as they are given.
    std::reverse(newestAt.begin(), newestAt.end());
    std::reverse(lateAt.begin(), lateAt.end());
    std::vector<CBasePassing> current;
    std::vector<CBasePassing> late;
    for (size_t i = 0; i < kLate; ++i) {
        current.push_back(generated[static_cast<size_t>(newestAt[i])]);
        late.push_back(generated[static_cast<size_t>(lateAt[i])]);
    }
    std::vector<ptrdiff_t> taken(newestAt);
    taken.insert(taken.end(), lateAt.begin(), lateAt.end());
    std::sort(taken.rbegin(), taken.rend());
    for (const ptrdiff_t index : taken) {
        generated.erase(generated.begin() + index);
    }
    race.LoadAll();
    std::vector<double> costs;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CBasePassing& newest = current[next % kLate];
        race.Feed(newest, newest.GetTimeOfDay());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        race.Feed(late[next++ % kLate], newest.GetTimeOfDay());
        if (race.Table().GetForcedRecalculationCountdown() == 0) {
            state.SkipWithError("the passing was not taken for late");
            return;
        }
        while (race.Table().GetForcedRecalculationCountdown() > 0) {
            race.Table().Tick();
        }
        costs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        race.Module().ClearSent();
        state.ResumeTiming();
    }
    std::sort(costs.begin(), costs.end());
    state.counters["median_ms"] = costs[costs.size() / 2];
    state.counters["max_ms"] = costs.back();
    // The late passings whose recalculation resumed from the point the one before saved.
    state.counters["resumed"] = static_cast<double>(race.Table().GetResumedRecalculationCount());
}
BENCHMARK(BM_LatePassingDay)
    ->Arg(200)
    ->Arg(20'000)
    ->Arg(190'000)
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond);

void BM_SortPassingsBaseline(benchmark::State& state) {
    IntakeRace race(60, 104 * kSecond);
    race.Generate(200'000);
    std::vector<const CBasePassing*> passings;
    for (const CBasePassing& passing : race.Generated()) {
        passings.push_back(&passing);
    }
    std::reverse(passings.begin(), passings.end());
    for (auto _ : state) {
        std::vector<const CBasePassing*> sorted = passings;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
            return a->GetTimeOfDay() < b->GetTimeOfDay();
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortPassingsBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);

// 100 cars, 4,000 laps each over the four timelines: 400,000 lap rows from 1.6 million
// passings. "MB" is the heap that the rows and lap rows hold (what a reset of the results
// gives back), "bytes_per_lap" the same for each lap row, "resident_MB" the growth of the process
// while the passings load and the table recalculates, the run's passings included.
void BM_LapRowMemory(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<IntakeRace>(100, 60 * kSecond);
        race->Generate(1 + 100 * 4000 * kTimelines);
        race->Module().ClearSent();
        const long before = ResidentPages();
        state.ResumeTiming();
        race->LoadAll();
        state.PauseTiming();
        const long after = ResidentPages();
        size_t laps = 0;
        for (const CLapRow* lap : race->Table().GetLapRows()) {
            laps += lap->GetCompetitorId() >= 0 ? 1 : 0;
        }
        const size_t held = HeapInUse();
        race->Table().ResetResults(false);
        const size_t released = HeapInUse();
        const double pageMb = 4096.0 / (1024.0 * 1024.0);
        state.counters["MB"] = static_cast<double>(held - released) / (1024.0 * 1024.0);
        state.counters["resident_MB"] = static_cast<double>(after - before) * pageMb;
        state.counters["lap_rows"] = static_cast<double>(laps);
        state.counters["bytes_per_lap"] =
            laps > 0 ? static_cast<double>(held - released) / static_cast<double>(laps) : 0.0;
        race.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LapRowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
