// A run's lap view as the result manager fills it: a full row list read and sorted, a row
// arriving out of time order among many, and rows arriving in time order, whose cost must not
// grow with the rows held.
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kRun = 0x40000001;
constexpr int64_t kStart = 36'000'000'000;  // 10:00 in microseconds
constexpr int64_t kSpacing = 250'000;       // a passing every quarter second

class CountingObserver : public CRMLapViewObserver {
public:
    void OnRowsAdded(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        told += rows.size();
    }
    void OnRowsChanged(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        told += rows.size();
    }
    size_t told = 0;
};

RMLapRow Row(uint32_t id, int64_t time) {
    RMLapRow row;
    row.rowId = id;
    row.passingTime = time;
    row.competitorId = -1;
    row.transponder = 1000 + id % 40;
    row.lap = static_cast<uint16_t>(id / 40);
    return row;
}

std::unique_ptr<CMessage> Message(uint16_t id, const CVxBuffer& payload) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->PutBytes(payload.GetData(), payload.GetLength());
    message->Rewind();
    return message;
}

// A run with one observed lap view; the messages go straight to the view.
struct Fixture {
    Fixture() : run(&module, &store), view(&run, 0, nullptr) {
        run.SetId(kRun);
        observer.AttachLapView(&view);
    }
    // Loads rows 0 .. count-1 in time order.
    void Load(uint32_t count) {
        RMLapRowList list{kRun, {}};
        for (uint32_t id = 0; id < count; ++id) {
            list.rows.push_back(Row(id, kStart + id * kSpacing));
        }
        CVxBuffer payload(count * RMLapRow::kToClientEntrySize + 16);
        list.WriteTo(payload, LapRowForm::kToClient);
        view.HandleMessage(*Message(RM_LapRows, payload));
    }
    void Add(uint32_t id, int64_t time) {
        CVxBuffer payload(128);
        RMLapRowAdding{kRun, Row(id, time)}.WriteTo(payload, LapRowForm::kToClient);
        view.HandleMessage(*Message(RM_LapRowAdded, payload));
    }

    FakeModule module;
    FakeDataStore store;
    CRun run;
    CRMLapView view;
    CountingObserver observer;
};

// Silences the load's timing line while benchmarks run.
struct QuietDebugOutput {
    QuietDebugOutput() : previous(SetDebugSink([](std::string_view) {})) {}
    ~QuietDebugOutput() { SetDebugSink(previous); }
    DebugSink previous;
};

// RM_LapRows read, resolved and sorted: with the rows shuffled, or in time order as the result
// manager sends a run's rows (a million: a long run opened).
void BM_LapViewFullLoad(benchmark::State& state) {
    QuietDebugOutput quiet;
    const auto count = static_cast<uint32_t>(state.range(0));
    RMLapRowList list{kRun, {}};
    for (uint32_t id = 0; id < count; ++id) {
        list.rows.push_back(Row(id, kStart + id * kSpacing));
    }
    if (state.range(1) != 0) {
        std::mt19937 random(7);
        std::shuffle(list.rows.begin(), list.rows.end(), random);
    }
    CVxBuffer payload(count * RMLapRow::kToClientEntrySize + 16);
    list.WriteTo(payload, LapRowForm::kToClient);
    Fixture fixture;
    for (auto _ : state) {
        auto message = Message(RM_LapRows, payload);
        fixture.view.HandleMessage(*message);
        benchmark::DoNotOptimize(fixture.view.GetSortedRows().data());
    }
    state.counters["rows"] = static_cast<double>(fixture.view.GetSortedRows().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_LapViewFullLoad)
    ->ArgNames({"rows", "shuffled"})
    ->Args({50000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);

// RM_LapRowAdded with a passing time in the middle of the rows held: inserted in place, the
// rows after it told as changed.
void BM_LapViewOutOfOrderRow(benchmark::State& state) {
    QuietDebugOutput quiet;
    const auto count = static_cast<uint32_t>(state.range(0));
    Fixture fixture;
    fixture.Load(count);
    uint32_t id = count;
    const int64_t middle = kStart + (count / 2) * kSpacing + 1;
    for (auto _ : state) {
        fixture.Add(id++, middle);
    }
    state.counters["rows"] = static_cast<double>(fixture.view.GetSortedRows().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// A fixed number of rows, so that the view stays near its size.
BENCHMARK(BM_LapViewOutOfOrderRow)->Arg(50000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// RM_LapRowAdded in time order: appended without sorting, whatever the rows held.
void BM_LapViewInOrderRow(benchmark::State& state) {
    QuietDebugOutput quiet;
    const auto count = static_cast<uint32_t>(state.range(0));
    Fixture fixture;
    fixture.Load(count);
    uint32_t id = count;
    for (auto _ : state) {
        fixture.Add(id, kStart + id * kSpacing);
        ++id;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LapViewInOrderRow)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
