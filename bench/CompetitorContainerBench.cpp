#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorContainerCallback.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

// What one competitor modification costs in a list of many: the message is read and the
// transponder index rebuilt from every competitor.
namespace {

constexpr uint16_t kModuleId = 0x20;

CBaseCompetitor Competitor(uint32_t id) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetFirstName("First" + std::to_string(id));
    competitor.SetLastName("Last" + std::to_string(id));
    competitor.SetNumber(std::to_string(id));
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

void BM_ModifyOneCompetitor(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    CCompetitorContainerCallback owner;
    CCompetitorContainer container(nullptr, nullptr, &owner);
    container.HandleMessage(*ListMessage(CCompetitorContainer::kOpenRun, 1, count));
    const std::unique_ptr<CMessage> change =
        ListMessage(CCompetitorContainer::kModifyCompetitor, count / 2, 1);
    for (auto _ : state) {
        change->Rewind();
        benchmark::DoNotOptimize(container.HandleMessage(*change));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModifyOneCompetitor)->Arg(100)->Arg(5000);

}  // namespace
