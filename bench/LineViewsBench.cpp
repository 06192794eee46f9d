// The live views of the line and a merge's results, at race-day sizes.
// - BM_AtTheLineViewNewCrossing/N: one new crossing of the line in a 60-car race on four
//   timelines with N passings in (1,000, and 200,000: a 24-hour race), fed as the data manager
//   feeds it; the time is the at-the-line view's own handling of the new lap, with its kind-3 and
//   kind-1 updates to a subscriber. The counters "removed" and "added" are the rows of those
//   updates per crossing: the window moves by one row whatever the race length. Beside it, in
//   the same run, BM_TableStepOfOnePassing/N: the table's own step for one passing.
// - BM_MergeResultsOneRowChanged: a points merge of 500 rows over 10 sources; one source result
//   of one competitor changes and the merge result view updates (every row refilled in position
//   order, the one row sent). Baseline: BM_MergeTableOrder, the merge table's own steps for the
//   same change (the sum over the sources, the order and the gaps of the 500 rows).
#include "bench/IntakeRace.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyMergeRow.h"
#include "server/results/MergeCellFields.h"
#include "server/results/MergeRowList.h"
#include "server/results/MergeTable.h"
#include "server/views/AtTheLineView.h"
#include "server/views/MergeResultsView.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeMerge.h"
#include "tests/fakes/FakeModule.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;

// The rows of the view's updates the module sent, by kind.
struct UpdateRows {
    int64_t added = 0;
    int64_t removed = 0;
    int64_t messages = 0;
};

UpdateRows CountUpdates(FakeModule& module) {
    UpdateRows rows;
    for (CMessage* message : module.Sent()) {
        const uint16_t id = message->GetId();
        if (id != RM_ViewRowsAdded && id != RM_ViewRowsRemoved) {
            continue;
        }
        // Handle, the numbered texts (none here), then the row count.
        message->Rewind();
        uint32_t handle = 0;
        uint32_t texts = 0;
        uint32_t count = 0;
        message->GetUInt32(handle).GetUInt32(texts).GetUInt32(count);
        (id == RM_ViewRowsAdded ? rows.added : rows.removed) += count;
        ++rows.messages;
    }
    return rows;
}

// The at-the-line view with the time of its own handling of each batch of new laps kept apart
// from the table's step that notifies it.
class TimedAtTheLineView : public CAtTheLineView {
public:
    using CAtTheLineView::CAtTheLineView;
    void OnResultsChanged2(int32_t code, CResultsSubject* subject, int64_t requestNumber) override {
        const auto start = std::chrono::steady_clock::now();
        CAtTheLineView::OnResultsChanged2(code, subject, requestNumber);
        m_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double TakeSeconds() { return std::exchange(m_seconds, 0.0); }

private:
    double m_seconds = 0.0;
};

// The race of 60 cars with the passings of the argument in, each iteration one crossing of the
// line (the three split crossings between two are fed untimed).
void BM_AtTheLineViewNewCrossing(benchmark::State& state) {
    IntakeRace race(60, 104 * kSecond);
    race.Generate(static_cast<size_t>(state.range(0)));
    race.LoadAll();
    TimedAtTheLineView view(&race.Module(), &race.Store());
    CParameters parameters;
    parameters.SetUInt("UniqueID", IntakeRace::kRun);
    view.Initialize(parameters, "lgView_AtTheLine");
    CMessage request(RM_ViewSubscribe, 5, 0, 0);
    request.SetSource(0x20, 1, 0xC11E47);
    view.AddSubscriber(request, 1);
    if (view.GetRowCount() != CAtTheLineView::kWindow) {
        state.SkipWithError("the window is not full");
        return;
    }
    race.Module().ClearSent();
    view.TakeSeconds();
    UpdateRows total;
    for (auto _ : state) {
        // Feeds until a crossing of the line made a lap.
        UpdateRows rows;
        while (rows.messages == 0) {
            race.FeedNext();
            rows = CountUpdates(race.Module());
            race.Module().ClearSent();
        }
        state.SetIterationTime(view.TakeSeconds());
        total.added += rows.added;
        total.removed += rows.removed;
        total.messages += rows.messages;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["added"] = static_cast<double>(total.added) / iterations;
    state.counters["removed"] = static_cast<double>(total.removed) / iterations;
}

// Baseline: the table's own step for one new passing of the same race, without the view.
void BM_TableStepOfOnePassing(benchmark::State& state) {
    IntakeRace race(60, 104 * kSecond);
    race.Generate(static_cast<size_t>(state.range(0)));
    race.LoadAll();
    for (auto _ : state) {
        race.FeedNext();
        state.PauseTiming();
        race.Module().ClearSent();
        state.ResumeTiming();
    }
}

// ---------------------------------------------------------------------------------------------
// Merge results

constexpr uint32_t kMergeId = 0x20000001;
constexpr uint32_t kSources = 10;
constexpr uint32_t kRows = 500;

std::vector<uint32_t> Sources() {
    std::vector<uint32_t> sources;
    for (uint32_t n = 0; n < kSources; ++n) {
        sources.push_back(0x40000001 + n);
    }
    return sources;
}

// A row of the championship: points in every source, the total in the merged cell.
std::unique_ptr<CModifyMergeRow> ChampionshipRow(uint32_t key) {
    auto row = std::make_unique<CModifyMergeRow>();
    row->SetRowKey(key);
    row->SetId(key);
    row->SetNumber(std::to_string(key));
    row->SetClass(key % 3 == 0 ? "Junior" : "Senior");
    double total = 0.0;
    for (const uint32_t source : Sources()) {
        CBaseMergeCell& cell = *row->AddCell();
        MergeCellFields::SetSourceId(cell, source);
        MergeCellFields::SetCompetitorId(cell, key);
        const double points = static_cast<double>((key * 7 + source) % 26);
        MergeCellFields::SetPoints(cell, points);
        MergeCellFields::SetElapsedTime(cell, 1800 * kSecond + key * 1000);
        total += points;
    }
    MergeCellFields::SetPoints(row->GetMainCell(), total);
    return row;
}

class MergeStore : public FakeDataStore {
public:
    CBaseMerge* FindMerge(uint32_t id) override { return id == kMergeId ? merge : nullptr; }
    CBaseMerge* merge = nullptr;
};

void BM_MergeResultsOneRowChanged(benchmark::State& state) {
    FakeModule module;
    MergeStore store;
    FakeMerge merge(kMergeId, CMergeResultsView::kPoints, Sources());
    store.merge = &merge;
    MergeRowList order;
    for (uint32_t key = 1; key <= kRows; ++key) {
        merge.AddRow(ChampionshipRow(key));
        order.push_back(ChampionshipRow(key));
    }
    CMergeTable::SortRows(CMergeTable::kTypePoints, false, order, 0, Sources());
    for (const auto& sorted : order) {
        merge.FindRow(sorted->GetRowKey())->SetPosition(sorted->GetPosition());
    }
    CMergeResultsView view(&module, &store);
    CParameters parameters;
    parameters.SetUInt("UniqueID", kMergeId);
    view.Initialize(parameters, "lgView_MergeResults");
    CMessage request(RM_ViewSubscribe, 5, 0, 0);
    request.SetSource(0x20, 1, 0xC11E47);
    view.AddSubscriber(request, 1);
    if (view.GetRowCount() != kRows) {
        state.SkipWithError("the view lacks rows");
        return;
    }
    CBaseMergeRow* changed = merge.FindRow(kRows / 2);
    double points = 0.0;
    for (auto _ : state) {
        MergeCellFields::SetPoints(*changed->GetCells().GetAt(3), points);
        points = points > 20.0 ? 0.0 : points + 1.0;
        merge.NotifyChanged(kChangeModified, {changed});
        state.PauseTiming();
        module.ClearSent();
        state.ResumeTiming();
    }
}

void BM_MergeTableOrder(benchmark::State& state) {
    MergeRowList rows;
    for (uint32_t key = 1; key <= kRows; ++key) {
        rows.push_back(ChampionshipRow(key));
    }
    CModifyMergeRow* changed = rows[kRows / 2].get();
    double points = 0.0;
    for (auto _ : state) {
        MergeCellFields::SetPoints(*changed->GetCells().GetAt(3), points);
        points = points > 20.0 ? 0.0 : points + 1.0;
        CMergeTable::ApplyMethod(CMergeTable::kTypePoints, CMergeTable::kMethodSum, rows, 0, false,
                                 false);
        CMergeTable::SortRows(CMergeTable::kTypePoints, false, rows, 0, Sources());
        CMergeTable::ComputeGaps(CMergeTable::kTypePoints, rows);
    }
}

}  // namespace

BENCHMARK(BM_TableStepOfOnePassing)
    ->Arg(1000)
    ->Arg(200'000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtTheLineViewNewCrossing)
    ->Arg(1000)
    ->Arg(200'000)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeTableOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeResultsOneRowChanged)->Unit(benchmark::kMicrosecond);
