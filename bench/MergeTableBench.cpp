// A championship of 20 rounds: a points merge of 20 runs of 100 competitors each, every run's
// rows ready, calculated and published by the result manager's merge table (collection, joining
// by registration, best 15 of 20 with the marks, count-back order, gaps and the data store's
// commit of the merge and its 100 rows). The baseline builds the 2,000 collected rows alone.
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyMerge.h"
#include "server/results/MergeTable.h"
#include "server/results/ResultManager.h"
#include "server/results/ResultTable.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRuns = 20;
constexpr uint32_t kCompetitors = 100;
constexpr uint32_t kMerge = 0x20000001;

// Plays the data manager towards a real result manager: the constructor feeds it the connection
// messages, fills the runs with rows and adds the merge last, so that a benchmark only has to call
// Calculate on the merge.
struct Championship {
    Championship() {
        manager = std::make_unique<CResultManager>(CResultManager::MirrorOf<CResultTable>());
        CBaseModule::KernelHooks hooks;
        // Counts the length of an outgoing message and lets it be destroyed here; nothing is
        // delivered.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            sentBytes += message->GetLength();
            return 1u;
        };
        hooks.threadSendMessage = [](std::unique_ptr<CMessage>) {};
        manager->Bind(reinterpret_cast<CModuleContainer*>(manager.get()), CResultManager::kModuleId,
                      std::move(hooks));
        manager->OnStart();
        // The announcement and every message sent below carry this same computer id.
        const uint64_t computer = manager->GetData()->GetOwnComputer();
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Championship"}};
        std::string xml = "<MERGE>";
        for (uint32_t r = 0; r < kRuns; ++r) {
            // The run ids are built the same way here, in the XML and in the FindRun call, and
            // must agree. The XML has them in hexadecimal without a prefix: the first is 40000001.
            set.runs.emplace_back(0x40000001 + r, 0);
            char element[64];
            std::snprintf(element, sizeof element, R"(<RESULTS id="%X"/>)", 0x40000001 + r);
            xml += element;
        }
        xml += R"(<COLLECTOR duplicate="registration" method="sum" bestx="15" descending="1"/></MERGE>)";
        manager->OnModuleInfo(CResultManager::kDataManager, 1, computer, 1);
        Send(DM_Connected, computer, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        // Brings in the runs that FindRun looks up next, so it has to come before the rows are
        // made.
        Send(DM_ConnectAck, computer, [&set](CVxBuffer& b) { set.WriteTo(b); });
        for (uint32_t r = 0; r < kRuns; ++r) {
            auto* run = dynamic_cast<CResultTable*>(manager->GetData()->FindRun(0x40000001 + r));
            for (uint32_t c = 0; c < kCompetitors; ++c) {
                // A deque doesn't move its elements when it grows at the end, so the pointers
                // given to CreateRow stay good.
                CBaseCompetitor& competitor = competitors.emplace_back();
                // Ids are unique over all runs as long as a run has at most 1000 competitors: the
                // third of the second run gets 1003. The registration leaves out the run, so R2 is
                // the same competitor in every round and the merge can join the rows.
                competitor.SetId(r * 1000 + c + 1);
                competitor.SetRegistration("R" + std::to_string(c));
                competitor.SetNumber(std::to_string(c + 1));
                // Points that vary by round so that totals tie now and then.
                competitor.SetPoints(static_cast<double>((c * 7 + r * 13) % 26));
                run->CreateRow(&competitor);
            }
            run->RebuildLists();
        }
        Send(DM_AddMerge, computer, [&xml](CVxBuffer& b) {
            CModifyMerge merge;
            merge.SetId(kMerge);
            merge.SetEventId(0x80000001);
            merge.SetType(CMergeTable::kTypePoints);
            merge.GetParameters().SetString("XML", xml);
            WriteVxObject(b, merge);
        });
        merge = dynamic_cast<CMergeTable*>(manager->GetData()->FindMerge(kMerge));
    }

    // Members are destroyed in reverse order, which would take the competitors and the byte count
    // before the manager. Resetting it first keeps both alive while it shuts down.
    ~Championship() { manager.reset(); }

    template <typename Write>
    void Send(uint16_t id, uint64_t computer, Write write) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, 1, computer);
        write(message);
        // The handler reads from the start of what was just written. It's called directly, so the
        // constructor can look up the results right after.
        message.Rewind();
        manager->HandleMessage(message);
    }

    // Declared first, so it's set up before the manager and outlives it.
    CKernelTestEnvironment environment;
    std::unique_ptr<CResultManager> manager;
    std::deque<CBaseCompetitor> competitors;
    CMergeTable* merge = nullptr;
    size_t sentBytes = 0;
};

void BM_PointsMergeOfTwentyRunsOfAHundred(benchmark::State& state) {
    Championship championship;
    for (auto _ : state) {
        // The input doesn't change between iterations, so each pass works through the same rows.
        championship.merge->Calculate();
    }
    if (championship.sentBytes == 0) {
        state.SkipWithError("nothing was published");
    }
    state.counters["published_bytes"] =
        benchmark::Counter(static_cast<double>(championship.sentBytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointsMergeOfTwentyRunsOfAHundred)->Unit(benchmark::kMillisecond);

void BM_BuildTwoThousandCollectedRowsBaseline(benchmark::State& state) {
    CBaseCompetitor competitor;
    competitor.SetRegistration("R1");
    competitor.SetNumber("1");
    for (auto _ : state) {
        MergeRowList rows;
        rows.reserve(kRuns * kCompetitors);
        for (uint32_t i = 0; i < kRuns * kCompetitors; ++i) {
            auto row = std::make_unique<CModifyMergeRow>();
            // The cast assigns only the competitor part of the row and leaves the merge row's own
            // members as constructed.
            static_cast<CBaseCompetitor&>(*row) = competitor;
            row->GetMainCell() = *row->AddCell();
            rows.push_back(std::move(row));
        }
        // Keeps the optimizer from dropping the unused rows. They're freed at the end of each
        // pass, so that's timed too.
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BuildTwoThousandCollectedRowsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
