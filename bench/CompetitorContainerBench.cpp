#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ObjectVector.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorContainerCallback.h"
#include "core/model/PassingList.h"
#include "core/model/PassingsSubject.h"
#include "core/model/Track.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the competitor, passing and track record lists cost at race-day sizes: records added or
// modified one message at a time, and the passings of one competitor out of many.
namespace {

constexpr uint16_t kModuleId = 0x20;

CBaseCompetitor Competitor(uint32_t id) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetFirstName("First" + std::to_string(id));
    competitor.SetLastName("Last" + std::to_string(id));
    competitor.SetNumber(std::to_string(id));
    competitor.SetRegistration("R" + std::to_string(id));
    competitor.SetTransponderAt(0, 1'000'000 + id);
    competitor.SetTransponderAt(1, 0x6000000 + id);
    return competitor;
}

std::unique_ptr<CMessage> ListMessage(uint16_t id, uint32_t first, uint32_t count) {
    auto message = std::make_unique<CMessage>(id, kModuleId, 0, 0);
    message->PutInt32(static_cast<int32_t>(count));
    for (uint32_t i = first; i < first + count; ++i) {
        Competitor(i).Serialize(*message, false);
    }
    message->Rewind();
    return message;
}

// A list of `count` competitors filled one addition message per competitor, as the data manager
// sends them when entries arrive one by one. The time per addition.
void BM_AddCompetitorsOneByOne(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<std::unique_ptr<CMessage>> messages;
    for (uint32_t i = 1; i <= count; ++i) {
        messages.push_back(ListMessage(DM_AddCompetitor, i, 1));
    }
    CCompetitorContainerCallback owner;
    for (auto _ : state) {
        auto container = std::make_unique<CCompetitorContainer>(nullptr, nullptr, &owner);
        for (auto& message : messages) {
            message->Rewind();
            container->HandleMessage(*message);
        }
        benchmark::DoNotOptimize(container->FindByTransponder(1'000'000 + count / 2));
        // The container goes outside the measured time.
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddCompetitorsOneByOne)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// One competitor modification in a list of many.
void BM_ModifyOneCompetitor(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    CCompetitorContainerCallback owner;
    CCompetitorContainer container(nullptr, nullptr, &owner);
    container.HandleMessage(*ListMessage(DM_OpenRun, 1, count));
    const std::unique_ptr<CMessage> change =
        ListMessage(DM_ModifyCompetitor, count / 2, 1);
    for (auto _ : state) {
        change->Rewind();
        benchmark::DoNotOptimize(container.HandleMessage(*change));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModifyOneCompetitor)->Arg(100)->Arg(5000);

// The first competitor with a registration, in a list of many.
void BM_FindByRegistration(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    CCompetitorContainerCallback owner;
    CCompetitorContainer container(nullptr, nullptr, &owner);
    container.HandleMessage(*ListMessage(DM_OpenRun, 1, count));
    const std::string registration = "R" + std::to_string(count / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(container.FindByRegistration(registration));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByRegistration)->Arg(16000);

// The passings of one competitor out of `range(0)` passings of 1,000 competitors.
void BM_PassingsOfOneCompetitor(benchmark::State& state) {
    constexpr uint32_t kCompetitors = 1000;
    const auto count = static_cast<uint32_t>(state.range(0));
    CPassingsSubject owner;
    CPassingList list(nullptr, nullptr, &owner);
    CMessage reply(0x0070, kModuleId, 0, 0);
    reply.PutUInt32(count);
    for (uint32_t id = 1; id <= count; ++id) {
        CBasePassing passing(id);
        passing.SetRtcTime(1'000'000'000 + id);
        passing.SetCompetitorId(id % kCompetitors);
        passing.Serialize(reply, false);
    }
    reply.Rewind();
    list.OnPassings(reply);
    CObjectVector<CBasePassing> passings;
    for (auto _ : state) {
        list.GetPassings(passings, kCompetitors / 2);
        benchmark::DoNotOptimize(passings.GetCount());
    }
}
BENCHMARK(BM_PassingsOfOneCompetitor)->Arg(200000)->Unit(benchmark::kMicrosecond);

// A track's records arriving one message each (the bulk load sends a stored track so), in an
// order unrelated to their lap times. The time per record.
void BM_AddTrackRecordsOneByOne(benchmark::State& state) {
    constexpr uint16_t kBulkLoad = 0x0003;
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<std::unique_ptr<CMessage>> messages;
    for (uint32_t id = 1; id <= count; ++id) {
        CBaseTrackRecord record;
        record.SetId(id);
        record.SetClass("Class " + std::to_string(id));
        record.SetLapTime(60'000'000 + (id * 7919) % count);
        auto message = std::make_unique<CMessage>(kBulkLoad, kModuleId, 0, 0);
        record.Serialize(*message, false);
        messages.push_back(std::move(message));
    }
    for (auto _ : state) {
        auto track = std::make_unique<CTrack>(nullptr, nullptr);
        for (auto& message : messages) {
            message->Rewind();
            track->ReadTrackRecord(*message);
        }
        benchmark::DoNotOptimize(track->GetTrackRecords().GetCount());
        state.PauseTiming();
        track.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddTrackRecordsOneByOne)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
