// The memory of an opened run of 1,000,000 passings and 1,000 competitors, on both sides of the
// server that hold its passings:
// - BM_DataManagerOpensRun: the data manager's passing file holds the run's million passings
//   (stored through its own writer, as the decoder manager's batches reach it); a console asks
//   for the run's passings. "held_MB" and "bytes_per_passing" are the heap the run keeps for
//   them once the answer is gone, "answer_MB" the answer itself, "peak_MB" the heap while
//   both live.
// - BM_ResultEngineOpensRun: the result table of a race of 1,000 competitors on four timelines
//   (the line and three splits) given the data manager's answer of the million passings.
//   "held_MB" is what the table and its run keep, split into "passings_MB" (the run's
//   passing list) and "laps_MB" (what a reset of the results gives back: result and lap rows,
//   sections); "bytes_per_passing" is held_MB over the passings. "heap_MB" is the part of
//   held_MB in the allocator's own blocks; the rest sits in blocks the large lists map from the
//   system themselves (the run's passings, among others).
// - BM_ResultEngineOpensPractice: the result manager's part of a console opening the server's
//   practice run of a million passings, 1,000 competitors on a track of the line alone (every
//   passing a lap): the table given the data manager's answer, from the message to the end of
//   its recalculation. The answer is made before; "faults_k" is the thousands of pages the
//   process faulted in meanwhile (where a first touch of a page is dear, much of the time),
//   "lap_rows" the rows made.
// Both sides' figures are the process's resident anonymous memory (RssAnon) once the allocator
// gave back what it could: runs, answers and the result engine's passing list sit in blocks
// mapped from the system, which the allocator's own figures (mallinfo2) miss. They are read
// while nothing else in the process allocates; memory pressure from other processes could swap
// some of it out and make a figure smaller, so a run on a machine short of memory is not one to
// read them from.
#include "bench/DataManagerRun.h"
#include "bench/IntakeRace.h"
#include "bench/ProcessMemory.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "server/results/ResultRow.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>

namespace {

constexpr uint32_t kPassings = 1'000'000;
constexpr uint32_t kCompetitors = 1'000;
constexpr double kMb = 1024.0 * 1024.0;

double HeapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double ResidentInUse() {
    malloc_trim(0);
    return static_cast<double>(StatusKb("RssAnon:")) * 1024.0;
}

void BM_DataManagerOpensRun(benchmark::State& state) {
    CKernelTestEnvironment environment;
    DataManagerRun run("Practice", kCompetitors);
    if (!run.Store(kPassings)) {
        state.SkipWithError("the passing file does not hold the passings");
        return;
    }
    double held = 0;
    double answer = 0;
    double peak = 0;
    for (auto _ : state) {
        const double before = ResidentInUse();
        std::unique_ptr<CMessage> reply =
            run.Send(DM_GetPassings, [&](CVxBuffer& b) { b.PutUInt32(run.RunId()); });
        state.PauseTiming();
        peak = ResidentInUse() - before;
        answer = reply != nullptr ? static_cast<double>(reply->GetLength()) : 0.0;
        reply.reset();
        held = ResidentInUse() - before;
        // The console leaves: the run lets its passings go.
        run.Send(DM_RefreshRun, [&](CVxBuffer& b) { b.PutUInt32(run.RunId()); });
        state.ResumeTiming();
    }
    if (answer < kPassings * 80.0) {
        state.SkipWithError("the answer does not hold the run's passings");
        return;
    }
    state.counters["held_MB"] = held / kMb;
    state.counters["bytes_per_passing"] = held / kPassings;
    state.counters["answer_MB"] = answer / kMb;
    state.counters["peak_MB"] = peak / kMb;
}
BENCHMARK(BM_DataManagerOpensRun)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ResultEngineOpensRun(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ResidentInUse();
        auto race = std::make_unique<IntakeRace>(kCompetitors, 90 * IntakeRace::kSecond);
        race->Generate(kPassings);
        const double generated = ResidentInUse();
        const double generatedHeap = HeapInUse();
        state.ResumeTiming();
        race->LoadAll();
        state.PauseTiming();
        const double loaded = ResidentInUse();
        const double loadedHeap = HeapInUse();
        race->Table().ResetResults(false);
        const double reset = ResidentInUse();
        const double held = loaded - generated;
        state.counters["held_MB"] = held / kMb;
        state.counters["heap_MB"] = (loadedHeap - generatedHeap) / kMb;
        state.counters["laps_MB"] = (loaded - reset) / kMb;
        state.counters["passings_MB"] = (reset - generated) / kMb;
        state.counters["bytes_per_passing"] = held / kPassings;
        state.counters["generated_MB"] = (generated - before) / kMb;
        race.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultEngineOpensRun)->Iterations(1)->Unit(benchmark::kMillisecond);

long MinorFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_ResultEngineOpensPractice(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<IntakeRace>(kCompetitors, 60 * IntakeRace::kSecond,
                                                 IntakeRace::Kind::kPractice);
        race->Generate(kPassings);
        const std::unique_ptr<CMessage> answer = race->MakeAnswer();
        const long faults = MinorFaults();
        state.ResumeTiming();
        race->Load(*answer);
        state.PauseTiming();
        state.counters["faults_k"] = static_cast<double>(MinorFaults() - faults) / 1000.0;
        size_t rows = 0;
        for (const auto& [id, row] : race->Table().GetRowMap()) {
            rows += row->GetLapRows().size();
        }
        state.counters["lap_rows"] = static_cast<double>(rows);
        race.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultEngineOpensPractice)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
