// The out-of-sequence overview of a day's run: 100,000 passings of 250 transponders on 10
// timelines, in the order the run holds them. Each timeline's decoder clock is a few
// milliseconds off the others (below the 50 ms threshold) and every 400th passing, all on the
// last timeline, reached the server two minutes late: each is a pair of the walk over all
// passings and of the walk over that timeline, and the late passings of one transponder are
// pairs of the walk over that competitor. The baseline sorts the same passings by time of day.
#include "console/decoders/OutOfSequence.h"
#include "core/model/BasePassing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kPassings = 100'000;
constexpr uint32_t kTimelines = 10;
constexpr uint32_t kTransponders = 250;
constexpr int64_t kStartUs = int64_t{10} * 3600 * 1'000'000;
constexpr int64_t kSpacingUs = 360'000;  // ten hours of passings
constexpr int64_t kClockStepUs = 7'000;
constexpr uint32_t kLateEvery = 400;
constexpr int64_t kLateUs = 120'000'000;  // later than the competitor's previous lap

const std::vector<CBasePassing>& Run() {
    static const std::vector<CBasePassing> passings = [] {
        std::vector<CBasePassing> made;
        made.reserve(kPassings);
        for (uint32_t i = 0; i < kPassings; ++i) {
            CBasePassing passing(i + 1);
            const uint32_t timeline = i % kTimelines;
            passing.SetTimelineId(0x101 + timeline * 0x100);
            passing.SetTransponderCode(1000 + (i * 7) % kTransponders);
            int64_t time = kStartUs + int64_t{i} * kSpacingUs + timeline * kClockStepUs;
            if (i % kLateEvery == kLateEvery - 1) {
                time -= kLateUs;
            }
            passing.SetTimeOfDay(time);
            passing.SetHits(static_cast<uint16_t>(20 + i % 40));
            passing.SetStrength(static_cast<uint16_t>(60 + i % 120));
            made.push_back(passing);
        }
        return made;
    }();
    return passings;
}

std::vector<const CBasePassing*> Pointers() {
    std::vector<const CBasePassing*> pointers;
    pointers.reserve(Run().size());
    for (const CBasePassing& passing : Run()) {
        pointers.push_back(&passing);
    }
    return pointers;
}

void Compute(benchmark::State& state, const OutOfSequence::Filter& filter) {
    const std::vector<const CBasePassing*> passings = Pointers();
    size_t pairs = 0;
    for (auto _ : state) {
        const OutOfSequence::Result result =
            OutOfSequence::Compute(passings, filter, OutOfSequence::kSmallDifferenceUs);
        pairs = result.Pairs();
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.counters["passings"] = static_cast<double>(passings.size());
    state.counters["pairs"] = static_cast<double>(pairs);
}

void BM_ComputeAllPassings(benchmark::State& state) {
    Compute(state, {});
}
BENCHMARK(BM_ComputeAllPassings)->Unit(benchmark::kMillisecond);

void BM_ComputePerTimeline(benchmark::State& state) {
    Compute(state, {OutOfSequence::kAll, 0x101 + (kTimelines - 1) * 0x100});
}
BENCHMARK(BM_ComputePerTimeline)->Unit(benchmark::kMillisecond);

void BM_ComputePerCompetitor(benchmark::State& state) {
    Compute(state, {1043, OutOfSequence::kAll});
}
BENCHMARK(BM_ComputePerCompetitor)->Unit(benchmark::kMillisecond);

// The baseline: the same passings sorted by time of day.
void BM_PlainSortOfThePassings(benchmark::State& state) {
    const std::vector<const CBasePassing*> passings = Pointers();
    for (auto _ : state) {
        std::vector<const CBasePassing*> sorted = passings;
        std::sort(sorted.begin(), sorted.end(), [](const CBasePassing* a, const CBasePassing* b) {
            return a->GetTimeOfDay() < b->GetTimeOfDay();
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["passings"] = static_cast<double>(passings.size());
}
BENCHMARK(BM_PlainSortOfThePassings)->Unit(benchmark::kMillisecond);

}  // namespace
