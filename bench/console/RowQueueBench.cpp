// The queue of passing ids behind the operator's question dialogs: 10,000 queued ids purged by a
// reload of the lap view, and by 1,000 single removals, beside a plain std::unordered_set of the
// same ids doing the same in the same run.
#include "console/timing/LapRowIdQueue.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kQueued = 10'000;
constexpr uint32_t kRemovals = 1'000;

// A loaded comm whose run's lap view holds the rows 1 to kQueued.
class Race {
public:
    Race() {
        m_echo.Load();
        std::vector<RMLapRow> rows;
        for (uint32_t id = 1; id <= kQueued; ++id) {
            rows.push_back(LapRow(id, 36'000'000'000 + id * 400'000, -1, 0, 1000));
        }
        m_echo.SetLapRows(kRun, std::move(rows));
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        m_queue.Follow(m_view);
        m_echo.Answer();
        for (CRMLapViewRow* row : m_view->GetSortedRows()) {
            m_rows.push_back(row);
        }
    }
    void Fill() {
        for (uint32_t id = 1; id <= kQueued; ++id) {
            m_queue.Add(id);
        }
    }

    ResultManagerEcho m_echo;
    CRMLapView* m_view = nullptr;
    LapRowIdQueue m_queue;
    std::vector<CRMLapViewRow*> m_rows;
};

void BM_QueueReloadPurge(benchmark::State& state) {
    Race race;
    for (auto _ : state) {
        state.PauseTiming();
        race.Fill();
        state.ResumeTiming();
        race.m_queue.OnRowsRefreshed(race.m_view);
        benchmark::DoNotOptimize(race.m_queue.GetCount());
    }
}
BENCHMARK(BM_QueueReloadPurge)->Unit(benchmark::kMicrosecond);

void BM_SetReloadPurge(benchmark::State& state) {
    std::unordered_set<uint32_t> set;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kQueued; ++id) {
            set.insert(id);
        }
        state.ResumeTiming();
        set.clear();
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_SetReloadPurge)->Unit(benchmark::kMicrosecond);

// 1,000 removal notices of one row each, spread over the queue.
void BM_QueueSingleRemovals(benchmark::State& state) {
    Race race;
    std::vector<CRMLapViewRow*> one(1);
    for (auto _ : state) {
        state.PauseTiming();
        race.m_queue.Clear();
        race.Fill();
        state.ResumeTiming();
        for (uint32_t index = 0; index < kRemovals; ++index) {
            one[0] = race.m_rows[(index * 7919) % kQueued];
            race.m_queue.OnRowsRemoved(race.m_view, one);
        }
        benchmark::DoNotOptimize(race.m_queue.GetFront());
    }
}
BENCHMARK(BM_QueueSingleRemovals)->Unit(benchmark::kMicrosecond);

void BM_SetSingleRemovals(benchmark::State& state) {
    Race race;
    std::unordered_set<uint32_t> set;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kQueued; ++id) {
            set.insert(id);
        }
        state.ResumeTiming();
        for (uint32_t index = 0; index < kRemovals; ++index) {
            set.erase(race.m_rows[(index * 7919) % kQueued]->GetId());
        }
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_SetSingleRemovals)->Unit(benchmark::kMicrosecond);

}  // namespace
