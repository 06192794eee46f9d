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
//   sections); "bytes_per_passing" is held_MB over the passings.
// Heap figures are the allocator's bytes in use on this thread's arena (mallinfo2), so that
// they hold whatever the machine's other processes do.
#include "bench/IntakeRace.h"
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

#include <malloc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kPassings = 1'000'000;
constexpr uint32_t kCompetitors = 1'000;
constexpr uint16_t kConsole = 0x38;
constexpr uint16_t kDecoderManager = 3;
constexpr uint32_t kProcess = 7;
constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kBatch = 1'000;
constexpr double kMb = 1024.0 * 1024.0;

double HeapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The data manager on the environment's fresh data folder, with a running run of the
// competitors on a one-timeline track; the passing file is written without syncing.
class DataManagerRun {
public:
    DataManagerRun() {
        m_manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelGetSetting = [](const std::string& key, std::string& value,
                                    const std::string& fallback) {
            value = key == CDMPassingList::kSyncSetting ? "0" : fallback;
            return key == CDMPassingList::kSyncSetting;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        Send(DM_Connected, [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); });
        CBaseTimeline timeline;
        timeline.SetId(1);
        timeline.SetFlags(CBaseTimeline::kLapCounter);
        Send(DM_AddTimeline, [&](CVxBuffer& b) {
            b.PutUInt32(0);
            WriteVxObject(b, timeline);
        });
        CBaseEvent event;
        event.SetEventName("Endurance");
        event.SetTrackId(0);
        auto added = Send(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        uint32_t eventId = 0;
        added->Rewind();
        added->GetUInt32(eventId);
        CBaseRun run;
        run.SetRunName("Practice");
        run.SetEventId(eventId);
        run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
        auto reply = Send(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
        reply->Rewind();
        reply->GetUInt32(m_runId);
        Send(DM_OpenRun, [&](CVxBuffer& b) { b.PutUInt32(m_runId); });
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            CBaseCompetitor competitor;
            competitor.SetNumber(std::to_string(i + 1));
            competitor.SetTransponders({1000 + i});
            Send(DM_AddCompetitor, [&](CVxBuffer& b) {
                b.PutUInt32(m_runId).PutUInt32(1);
                competitor.Serialize(b, false);
            });
        }
        Send(DM_CloseRun, [&](CVxBuffer& b) { b.PutUInt32(m_runId); });
    }

    std::unique_ptr<CMessage> Send(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                                   uint16_t module = kConsole) {
        CMessage message(id, CDataManager::kModuleId, 0, 0);
        message.SetSource(module, module == kConsole ? 100 : kProcess, kComputer);
        write(message);
        message.Rewind();
        return m_manager->HandleMessage(message);
    }

    // The passings as the decoder manager reports them, every competitor in turn about every
    // 90 s; whether the file holds them all.
    bool Store(uint32_t count) {
        for (uint32_t first = 0; first < count; first += kBatch) {
            Send(
                DecoderManagerMessageIds::VDM_Passings,
                [&](CVxBuffer& b) {
                    b.PutUInt32(0xFFFFFFFF).PutUInt32(kBatch);
                    for (uint32_t i = first; i < first + kBatch; ++i) {
                        CBasePassing passing(0);
                        passing.SetTransponderCode(1000 + i % kCompetitors);
                        passing.SetTimelineId(1);
                        passing.SetRtcTime(int64_t{i} * 90'000);
                        passing.SetUtcTime(int64_t{i} * 90'000);
                        passing.SetHits(20);
                        passing.SetStrength(120);
                        passing.Serialize(b, false);
                    }
                },
                kDecoderManager);
        }
        return m_manager->GetPassingList()->GetCount() >= count;
    }

    uint32_t RunId() const { return m_runId; }

private:
    std::unique_ptr<CDataManager> m_manager;
    uint32_t m_runId = 0;
};

void BM_DataManagerOpensRun(benchmark::State& state) {
    CKernelTestEnvironment environment;
    DataManagerRun run;
    if (!run.Store(kPassings)) {
        state.SkipWithError("the passing file does not hold the passings");
        return;
    }
    double held = 0;
    double answer = 0;
    double peak = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        std::unique_ptr<CMessage> reply =
            run.Send(DM_GetPassings, [&](CVxBuffer& b) { b.PutUInt32(run.RunId()); });
        state.PauseTiming();
        peak = HeapInUse() - before;
        answer = reply != nullptr ? static_cast<double>(reply->GetLength()) : 0.0;
        reply.reset();
        held = HeapInUse() - before;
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
        const double before = HeapInUse();
        auto race = std::make_unique<IntakeRace>(kCompetitors, 90 * IntakeRace::kSecond);
        race->Generate(kPassings);
        const double generated = HeapInUse();
        state.ResumeTiming();
        race->LoadAll();
        state.PauseTiming();
        const double loaded = HeapInUse();
        race->Table().ResetResults(false);
        const double reset = HeapInUse();
        const double held = loaded - generated;
        state.counters["held_MB"] = held / kMb;
        state.counters["laps_MB"] = (loaded - reset) / kMb;
        state.counters["passings_MB"] = (reset - generated) / kMb;
        state.counters["bytes_per_passing"] = held / kPassings;
        state.counters["generated_MB"] = (generated - before) / kMb;
        race.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultEngineOpensRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
