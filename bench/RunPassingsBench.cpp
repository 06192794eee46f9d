// Live passings through the data manager to ten consoles: each VDM_Passings batch of the
// virtual decoder manager is stored in Passings.data (synced before it is reported, the
// default), offered to the active run, which ten consoles follow and whose competitors hold the
// transponders, and told to every console in DM_AddPassings. The time from handing the batch to
// the module to the last DM_AddPassings handed to the kernel is taken per batch, its 50th and
// 99th percentiles and maximum given as counters, at 2,000 passings a second in batches of 20
// (one every 10 ms), with the file synced before each report (the default) and written only.
// Beside it, the baseline of the same batches stored with no run active.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kConsole = 0x38;
constexpr uint16_t kDecoderManager = 3;
constexpr uint32_t kProcess = 7;
constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kClients = 10;
constexpr uint32_t kBatch = 20;
constexpr auto kBatchInterval = std::chrono::milliseconds(10);  // 2,000 passings a second
constexpr uint32_t kCompetitors = 50;

// The data manager started on the environment's fresh data folder; it counts the
// DM_AddPassings it hands to the kernel.
struct Server {
    std::unique_ptr<CDataManager> manager;
    uint32_t addPassingsSent = 0;
    uint32_t runId = 0;

    Server(bool activeRun, bool sync) {
        manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            addPassingsSent += message->GetId() == DM_AddPassings ? 1 : 0;
            return 1u;
        };
        hooks.kernelGetSetting = [sync](const std::string& key, std::string& value,
                                        const std::string& fallback) {
            value = key == CDMPassingList::kSyncSetting ? (sync ? "1" : "0") : fallback;
            return key == CDMPassingList::kSyncSetting;
        };
        manager->Bind(reinterpret_cast<CModuleContainer*>(manager.get()),
                      CDataManager::kModuleId, std::move(hooks));
        manager->OnStart();
        for (uint32_t i = 0; i < kClients; ++i) {
            Send(DM_Connected, kConsole, 100 + i,
                 [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); });
        }
        if (activeRun) {
            MakeActiveRun();
        }
    }

    std::unique_ptr<CMessage> Send(uint16_t id, uint16_t module, uint32_t process,
                                   const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CDataManager::kModuleId, 0, 0);
        message.SetSource(module, process, kComputer);
        write(message);
        message.Rewind();
        return manager->HandleMessage(message);
    }

    void MakeActiveRun() {
        // A lap timeline on the default track, an event on it and a running run of it.
        CBaseTimeline timeline;
        timeline.SetId(1);
        timeline.SetFlags(CBaseTimeline::kLapCounter);
        Send(DM_AddTimeline, kConsole, 100, [&](CVxBuffer& b) {
            b.PutUInt32(0);
            WriteVxObject(b, timeline);
        });
        CBaseEvent event;
        event.SetEventName("Meeting");
        event.SetTrackId(0);
        auto added = Send(DM_AddEvent, kConsole, 100, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        uint32_t eventId = 0;
        added->Rewind();
        added->GetUInt32(eventId);
        CBaseRun run;
        run.SetRunName("Race");
        run.SetEventId(eventId);
        run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
        auto reply = Send(DM_AddRun, kConsole, 100, [&](CVxBuffer& b) { WriteVxObject(b, run); });
        reply->Rewind();
        reply->GetUInt32(runId);
        Send(DM_OpenRun, kConsole, 100, [&](CVxBuffer& b) { b.PutUInt32(runId); });
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            CBaseCompetitor competitor;
            competitor.SetNumber(std::to_string(i + 1));
            competitor.SetRegistration("R" + std::to_string(i + 1));
            competitor.SetTransponders({1000 + i});
            Send(DM_AddCompetitor, kConsole, 100, [&](CVxBuffer& b) {
                b.PutUInt32(runId).PutUInt32(1);
                competitor.Serialize(b, false);
            });
        }
        for (uint32_t i = 0; i < kClients; ++i) {
            Send(DM_GetPassings, kConsole, 100 + i, [&](CVxBuffer& b) { b.PutUInt32(runId); });
        }
    }
};

// A VDM_Passings batch as module 3 reports it.
void WriteBatch(CVxBuffer& buffer, uint32_t first) {
    buffer.PutUInt32(0xFFFFFFFF).PutUInt32(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        CBasePassing passing(0);
        passing.SetTransponderCode(1000 + (first + i) % kCompetitors);
        passing.SetTimelineId(1);
        passing.SetRtcTime(int64_t{first + i} * 500);
        passing.SetUtcTime(int64_t{first + i} * 500);
        passing.SetHits(20);
        passing.SetStrength(120);
        passing.Serialize(buffer, false);
    }
}

void RunBatches(benchmark::State& state, bool activeRun) {
    const bool sync = state.range(0) != 0;
    CKernelTestEnvironment environment;
    Server server(activeRun, sync);
    std::vector<double> latenciesMs;
    uint32_t next = 0;
    auto due = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Paced as the appliance delivers them; the wait is not timed.
        state.PauseTiming();
        std::this_thread::sleep_until(due);
        due += kBatchInterval;
        CMessage message(DecoderManagerMessageIds::VDM_Passings, CDataManager::kModuleId, 0, 0);
        message.SetSource(kDecoderManager, kProcess, kComputer);
        WriteBatch(message, next);
        message.Rewind();
        const uint32_t sentBefore = server.addPassingsSent;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        server.manager->HandleMessage(message);
        const auto end = std::chrono::steady_clock::now();
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        next += kBatch;
        if (activeRun && server.addPassingsSent - sentBefore != kClients) {
            state.SkipWithError("the batch did not reach every console");
            return;
        }
    }
    if (server.manager->GetPassingList()->GetCount() != next) {
        state.SkipWithError("not every passing was stored");
        return;
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    auto at = [&](double share) {
        return latenciesMs[std::min(latenciesMs.size() - 1,
                                    static_cast<size_t>(share * latenciesMs.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latenciesMs.back();
    state.SetItemsProcessed(static_cast<int64_t>(next));
    state.SetLabel(std::string(activeRun ? "active run, 10 followers" : "no active run (baseline)") +
                   (sync ? ", synced" : ", written only"));
}

void BM_LivePassingsToTenConsoles(benchmark::State& state) {
    RunBatches(state, true);
}
BENCHMARK(BM_LivePassingsToTenConsoles)->Arg(1)->Arg(0)->Iterations(1000)->UseRealTime();

void BM_LivePassingsStoredOnly(benchmark::State& state) {
    RunBatches(state, false);
}
BENCHMARK(BM_LivePassingsStoredOnly)->Arg(1)->Arg(0)->Iterations(1000)->UseRealTime();

}  // namespace
