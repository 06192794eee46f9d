// lgView_Runs over the result manager's data store with 2,000 runs in 200 events, beside the
// same view over 200 runs in 20 events and over 1,000 runs (the size the data feed's run builder
// is measured at, data_feed_build_bench): the view made for its first subscriber with its columns
// and whole row set (0x8021, 0x8024), and one run changed by the data manager (a kind-2 update
// of that one row). The change of one run should cost the same whatever the number of runs.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyRun.h"
#include "server/views/ViewGenerator.h"
#include "tests/core/comm/DataStoreFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t kFirstEvent = 0x80000001;
constexpr uint32_t kFirstRun = 0x40000001;
constexpr int kRunsPerEvent = 10;
constexpr uint16_t kClientModule = 0x20;

// The store loaded with the events and runs, and module 5's view generator over it.
class RunsStore {
public:
    explicit RunsStore(int runs)
        : m_generator(&m_owner, &m_store.Data(), CViewGenerator::MakeRegistry(nullptr)) {
        ServerForms::FullDataSet set;
        for (int event = 0; event < runs / kRunsPerEvent; ++event) {
            set.events.emplace_back(kFirstEvent + event, "Event " + std::to_string(event));
        }
        m_store.Load(set);
        for (int run = 0; run < runs; ++run) {
            Change(run, "Run " + std::to_string(run), DM_AddRun);
        }
        m_owner.ClearSent();
    }

    // The data manager's add or change of the run: its event, name, start and race settings.
    void Change(int run, const std::string& name, uint16_t id = DM_ModifyRun) {
        CModifyRun record;
        record.SetId(kFirstRun + run);
        record.SetRunName(name);
        record.SetEventId(kFirstEvent + run / kRunsPerEvent);
        record.SetDateTime(1797292800 + run * 600);
        record.SetRaceDistance(10);
        m_store.Deliver(id, [&record](CVxBuffer& buffer) { WriteVxObject(buffer, record); });
    }

    // A client's subscription (or its end) to lgView_Runs.
    void Request(uint16_t id) {
        auto request = std::make_unique<CMessage>(id, 5, 0, 0);
        request->SetSource(kClientModule, 77, 0xC0C0);
        request->PutString("lgView_Runs").PutUInt32(1);
        CParameters parameters;
        parameters.Serialize(*request, false);
        request->Rewind();
        m_generator.OnMessage(*request);
    }

    size_t TakeSentBytes() {
        size_t bytes = 0;
        for (const CMessage* message : m_owner.Sent()) {
            bytes += message->GetLength();
        }
        m_owner.ClearSent();
        return bytes;
    }

    CViewGenerator& Generator() { return m_generator; }

private:
    DataStoreFixture m_store;
    FakeModule m_owner;
    CViewGenerator m_generator;
};

void BM_RunsViewCreated(benchmark::State& state) {
    RunsStore store(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        store.Request(RM_ViewSubscribe);
        state.PauseTiming();
        bytes = store.TakeSentBytes();
        store.Request(RM_ViewRelease);
        store.TakeSentBytes();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RunsViewCreated)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RunsViewOneRunChanged(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    RunsStore store(runs);
    store.Request(RM_ViewSubscribe);
    store.TakeSentBytes();
    int turn = 0;
    for (auto _ : state) {
        store.Change(runs / 2, (turn++ & 1) != 0 ? "Final" : "Final again");
        state.PauseTiming();
        store.TakeSentBytes();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunsViewOneRunChanged)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same change without any view: what the store itself spends on the message.
void BM_StoreOneRunChanged(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    RunsStore store(runs);
    int turn = 0;
    for (auto _ : state) {
        store.Change(runs / 2, (turn++ & 1) != 0 ? "Final" : "Final again");
    }
}
BENCHMARK(BM_StoreOneRunChanged)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
