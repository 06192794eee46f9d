// The live decoder passing list taking 1,000-passing batches as the decoder manager forwards
// them, up to and past its cap of 50,000, beside a plain append of the same passings to a
// vector; the memory it holds at the cap; and the signal list's rebuild over 500 transponders on
// 10 timelines.
#include "bench/ProcessMemory.h"
#include "console/decoders/DMAnalyzeTransponderListCtrl.h"
#include "console/decoders/DMPassingListCtrl.h"
#include "console/decoders/LivePassingsModel.h"
#include "console/decoders/SignalMatrixModel.h"
#include "core/comm/DMComm.h"
#include "core/model/BasePassing.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kBatch = 1000;
constexpr uint32_t kTransponders = 500;
constexpr uint32_t kTimelines = 10;

// A batch of a race: transponders round the field, on the start/finish line, moving times.
std::vector<CBasePassing> Batch(uint32_t round) {
    std::vector<CBasePassing> batch;
    batch.reserve(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        CBasePassing passing(round * kBatch + i);
        passing.SetTransponderCode(1000 + (round * kBatch + i) % kTransponders);
        passing.SetTimelineId(257);
        passing.SetTime(int64_t{36'000} * 1'000'000 +
                        static_cast<int64_t>(round * kBatch + i) * 1000);
        passing.SetHits(static_cast<uint16_t>(20 + i % 30));
        passing.SetStrength(static_cast<uint16_t>(60 + i % 120));
        passing.SetNoise(static_cast<uint8_t>(i % 40));
        passing.SetCalculatedBits((i % 5) << 18);
        batch.push_back(passing);
    }
    return batch;
}

// Batches into the list widget while it is shown: the rows on screen are asked again after
// each. Argument 0 starts empty (batches 1 to 50), 1 starts at the cap, 2 starts at the cap and
// paints the rows on screen after every batch, as the screen would show it.
void BM_ListBatch(benchmark::State& state) {
    DecoderManagerScript script;
    script.Connect({}, {});
    CDMPassingListCtrl list;
    list.resize(900, 600);
    list.Attach(&script.Comm(), true);
    list.show();
    const bool atCap = state.range(0) >= 1;
    const bool paint = state.range(0) == 2;
    uint32_t round = 0;
    if (atCap) {
        for (; round < LivePassingsModel::kMaxPassings / kBatch; ++round) {
            list.OnPassings(Batch(round));
        }
    }
    const std::vector<CBasePassing> batch = Batch(round);
    for (auto _ : state) {
        if (!atCap && list.Model().RowCount() >= LivePassingsModel::kMaxPassings) {
            state.PauseTiming();
            list.Clear();
            state.ResumeTiming();
        }
        list.OnPassings(batch);
        if (paint) {
            benchmark::DoNotOptimize(list.grab());
        }
    }
    state.counters["rows"] = static_cast<double>(list.Model().RowCount());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_ListBatch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same batches into the model alone, at the cap.
void BM_ModelBatchAtCap(benchmark::State& state) {
    LivePassingsModel model;
    for (uint32_t round = 0; round < LivePassingsModel::kMaxPassings / kBatch; ++round) {
        model.Append(Batch(round));
    }
    const std::vector<CBasePassing> batch = Batch(99);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.Append(batch));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_ModelBatchAtCap)->Unit(benchmark::kMicrosecond);

// A plain vector append of the same batch, emptied when it reaches the cap.
void BM_PlainVectorAppend(benchmark::State& state) {
    std::vector<CBasePassing> passings;
    passings.reserve(LivePassingsModel::kMaxPassings);
    const std::vector<CBasePassing> batch = Batch(0);
    for (auto _ : state) {
        if (passings.size() >= LivePassingsModel::kMaxPassings) {
            passings.clear();
        }
        passings.insert(passings.end(), batch.begin(), batch.end());
        benchmark::DoNotOptimize(passings.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_PlainVectorAppend)->Unit(benchmark::kMicrosecond);

// The resident memory the model takes to reach the cap, and its own count of bytes.
void BM_MemoryAtCap(benchmark::State& state) {
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        LivePassingsModel model;
        for (uint32_t round = 0; round < LivePassingsModel::kMaxPassings / kBatch + 5; ++round) {
            model.Append(Batch(round));
        }
        const long after = StatusKb("VmRSS:");
        state.counters["rss_kb"] = static_cast<double>(after - before);
        state.counters["passing_bytes"] =
            static_cast<double>(model.RowCount() * sizeof(CBasePassing));
        benchmark::DoNotOptimize(model.PassingAt(0));
    }
}
BENCHMARK(BM_MemoryAtCap)->Iterations(1)->Unit(benchmark::kMillisecond);

// 500 transponders on 10 timelines: the rebuild of the shown rows alone, then the signal list's
// refresh (rebuild, row count and the rows on screen).
std::vector<CBasePassing> SignalPassings() {
    std::vector<CBasePassing> passings;
    for (uint32_t t = 0; t < kTransponders; ++t) {
        for (uint32_t k = 0; k < kTimelines; ++k) {
            CBasePassing passing(t * kTimelines + k);
            passing.SetTransponderCode(2000 + t);
            passing.SetTimelineId(257 + k);
            passing.SetStrength(static_cast<uint16_t>(40 + (t * 37 + k * 11) % 140));
            passing.SetHits(static_cast<uint16_t>(15 + (t + k) % 30));
            passing.SetNoise(static_cast<uint8_t>((t * 3 + k) % 50));
            passings.push_back(passing);
        }
    }
    return passings;
}

void BM_SignalRebuild(benchmark::State& state) {
    SignalMatrixModel model;
    std::vector<uint32_t> columns;
    for (uint32_t k = 0; k < kTimelines; ++k) {
        columns.push_back(257 + k);
    }
    model.SetTimelineColumns(columns);
    model.AddPassings(SignalPassings());
    model.SetShowAll(state.range(0) == 0);
    for (auto _ : state) {
        model.Rebuild();
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["rows"] = model.RowCount();
}
BENCHMARK(BM_SignalRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SignalListRefresh(benchmark::State& state) {
    DecoderManagerScript script;
    script.Connect({}, {});
    CDMAnalyzeTransponderListCtrl list;
    list.resize(700, 600);
    list.Attach(&script.Comm(), nullptr);
    const std::vector<CBasePassing> passings = SignalPassings();
    list.show();
    for (auto _ : state) {
        list.OnPassings(passings);
        list.Refresh();
        benchmark::DoNotOptimize(list.grab());  // paints the rows on screen
    }
    state.counters["rows"] = list.Model().RowCount();
}
BENCHMARK(BM_SignalListRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
