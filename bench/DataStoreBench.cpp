// The data store's two figures: passings streaming into a store whose current run follows them,
// and the full data set of a big championship read at connection. Beside them the floor: the
// same passings read by a bare passing list, without the store's routing.
#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/PassingList.h"
#include "core/model/PassingsObserver.h"
#include "core/model/PassingsSubject.h"
#include "tests/fakes/FakeModule.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Serves as the store's own computer, as the computer of the announced server and as the source of
// every message, so the three agree.
constexpr uint64_t kComputer = 0xA0A0;
// The run added in the set-up and the run named at the head of every passing message must be this
// one, or the passings would not belong to the run that is followed.
constexpr uint32_t kRun = 0x40000001;
// Keep this a multiple of kPerMessage: 100,000 / 100 gives 1,000 messages, but a remainder would
// be cut off by the division while the item rate still counted it.
constexpr int kPassings = 100'000;
constexpr int kPerMessage = 100;

using Store = CDataComm<CTrack, Cevent, CRun, CMerge>;

std::unique_ptr<CMessage> FromServer(uint16_t id) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->SetSource(kDataManagerModule, 1, kComputer);
    return message;
}

// Rewinding first lets a message just written be read from its start, and lets the benchmarks
// deliver the same messages again in each iteration.
void Deliver(Store& store, CMessage& message) {
    message.Rewind();
    store.HandleMessage(message);
}

// A store greeted by its data manager, holding one started run whose passings it follows.
std::unique_ptr<Store> FollowingStore(FakeModule& module) {
    // The order matters: the connection and greeting come before the run, and the run must have
    // been delivered before GetCurrentRun can give the one whose passings are requested.
    auto store = std::make_unique<Store>(&module, nullptr);
    store->GetData().SetOwnComputer(kComputer);
    store->GetData().Connect(kDataManagerModule, kDataManagerProtocol, 1);
    store->GetData().OnServerConnection(kDataManagerModule, 1, kComputer, true);
    auto greeting = FromServer(DM_Connected);
    DMGreetingAnswer{"server"}.WriteTo(*greeting);
    Deliver(*store, *greeting);
    auto run = FromServer(DM_AddRun);
    CModifyRun record;
    record.SetId(kRun);
    record.SetFlags(CBaseRun::kFlagStarted);
    WriteVxObject(*run, record);
    Deliver(*store, *run);
    CRun* current = store->GetData().GetCurrentRun();
    current->RequestPassings();
    // Answers the request with the run's id and a count of zero, so the run starts empty and all
    // its passings come from the messages delivered later.
    auto answer = FromServer(DM_GetPassings);
    answer->PutUInt32(kRun).PutInt32(0);
    Deliver(*store, *answer);
    module.ClearSent();
    return store;
}

std::vector<std::unique_ptr<CMessage>> PassingMessages() {
    std::vector<std::unique_ptr<CMessage>> messages;
    uint32_t id = 0;
    for (int m = 0; m < kPassings / kPerMessage; ++m) {
        auto message = FromServer(DM_AddPassings);
        message->PutUInt32(kRun).PutInt32(kPerMessage);
        // The id runs on across messages rather than restarting: message 0 carries 0 to 99,
        // message 1 carries 100 to 199, and no id occurs twice.
        for (int i = 0; i < kPerMessage; ++i, ++id) {
            CModifyPassing passing;
            passing.SetId(id);
            // Forty transponders take turns, 1000 to 1039; id 85 gets 1005.
            passing.SetTransponderCode(1000 + id % 40);
            // The id is widened before multiplying because the last offset, 99,999 * 250,000 =
            // 24,999,750,000, does not fit in 32 bits.
            passing.SetTimeOfDay(int64_t{36'000'000'000} + int64_t{id} * 250'000);
            WriteVxObject(*message, passing);
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// Counts calls, not passings: a call adds one however many passings it reports.
class CountingObserver : public CPassingsObserver {
public:
    void OnPassingsChanged(int32_t, CObjectVector<CBasePassing>*, int64_t) override { ++count; }
    int64_t count = 0;
};

void BM_StorePassings(benchmark::State& state) {
    const auto messages = PassingMessages();
    int64_t notifications = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new store, since passings stay in the run; the module is declared
        // first because the store keeps using it.
        FakeModule module;
        auto store = FollowingStore(module);
        CountingObserver observer;
        // Attached only after the set-up, so the count covers the measured messages alone.
        observer.Attach(store->GetData().GetCurrentRun());
        state.ResumeTiming();
        for (const auto& message : messages) {
            Deliver(*store, *message);
        }
        benchmark::DoNotOptimize(store->GetData().GetCurrentRun()->GetPassingCount());
        state.PauseTiming();
        notifications += observer.count;
        // Released while the timing is paused, so that freeing 100,000 passings is not measured.
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
    // The count is summed over all iterations, so it is divided by all deliveries: 3 iterations
    // with 3,000 notifications give 3,000 / (3 * 1,000) = 1.
    state.counters["notifications_per_message"] =
        static_cast<double>(notifications) /
        static_cast<double>(state.iterations() * static_cast<int64_t>(messages.size()));
}
BENCHMARK(BM_StorePassings)->Unit(benchmark::kMillisecond);

// The floor: one passing list reading the same messages, nothing routed.
void BM_PassingListAlone(benchmark::State& state) {
    const auto messages = PassingMessages();
    for (auto _ : state) {
        state.PauseTiming();
        FakeModule module;
        CPassingsSubject subject;
        auto list = std::make_unique<CPassingList>(&module, nullptr, &subject);
        state.ResumeTiming();
        for (const auto& message : messages) {
            message->Rewind();
            uint32_t run = 0;
            // Takes the run id off the front, which leaves the message at its passing count, where
            // the list begins to read.
            message->GetUInt32(run);
            list->OnPassings(*message);
        }
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
}
BENCHMARK(BM_PassingListAlone)->Unit(benchmark::kMillisecond);

// 200 events, 2,000 runs and 50 tracks of 20 timelines, as a data manager sends them.
std::unique_ptr<CMessage> BigFullDataSet() {
    auto message = FromServer(DM_ConnectAck);
    // Every list is preceded by its count, so a zero stands for an empty one; the counts and
    // records must keep this exact order to be read back.
    for (int kind = 0; kind < 4; ++kind) {
        message->PutInt32(0);
    }
    message->PutInt32(50);
    for (uint32_t t = 1; t <= 50; ++t) {
        CModifyTrack track;
        track.SetId(t);
        track.SetName("Track " + std::to_string(t));
        WriteVxObject(*message, track);
        message->PutInt32(20);
        for (uint32_t l = 0; l < 20; ++l) {
            CModifyTimeline timeline;
            // Leaves 256 ids to each track, so its 20 timelines never overlap the next track's:
            // track 1 has 0x100 to 0x113, track 2 starts at 0x200.
            timeline.SetId(0x100 * t + l);
            timeline.SetName("Loop " + std::to_string(l));
            WriteVxObject(*message, timeline);
        }
        message->PutInt32(0).PutInt32(0);
    }
    message->PutInt32(200);
    for (uint32_t e = 1; e <= 200; ++e) {
        CModifyEvent event;
        event.SetId(0x80000000 + e);
        event.SetEventName("Event " + std::to_string(e));
        event.SetParentId(0xFFFFFFFF);
        // Stays within the track ids 1 to 50: event 49 gets track 50 and event 50 gets track 1,
        // four events to a track.
        event.SetTrackId(1 + e % 50);
        WriteVxObject(*message, event);
    }
    message->PutInt32(2000);
    for (uint32_t r = 1; r <= 2000; ++r) {
        CModifyRun run;
        run.SetId(0x40000000 + r);
        run.SetRunName("Heat " + std::to_string(r));
        // Hits only event ids written above, 0x80000001 to 0x800000C8: run 199 gets the last, run
        // 200 the first, ten runs to an event.
        run.SetEventId(0x80000001 + r % 200);
        WriteVxObject(*message, run);
        message->PutInt32(0);
    }
    message->PutInt32(0).PutInt32(0).PutInt32(0).PutUInt32(0);
    return message;
}

void BM_FullDataSet(benchmark::State& state) {
    const auto message = BigFullDataSet();
    for (auto _ : state) {
        state.PauseTiming();
        FakeModule module;
        auto store = std::make_unique<Store>(&module, nullptr);
        state.ResumeTiming();
        Deliver(*store, *message);
        benchmark::DoNotOptimize(store->GetData().GetRunCount());
        state.PauseTiming();
        // Checked outside the timing, so that a message read only in part cannot pass as a fast
        // result.
        if (store->GetData().GetRunCount() != 2000 || store->GetData().GetTrackCount() != 50) {
            state.SkipWithError("the full data set was not read whole");
        }
        store.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = message->GetLength();
}
BENCHMARK(BM_FullDataSet)->Unit(benchmark::kMillisecond);

}  // namespace
