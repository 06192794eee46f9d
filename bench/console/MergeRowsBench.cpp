// A merged result of 300 rows changed by the operator: the last row moved to the top, and 50
// rows deleted with the rest numbered anew, each queued and sent in one commit through the
// result-manager client; beside building the same modification records by hand from a plan made
// beforehand. Reported per operation: the time (target under 5 ms) and the number of row
// messages sent ("row_messages", which should be 1 for a move and 2 for a deletion: the new
// places and the deletions).
#include "console/timing/MergeRows.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseMerge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyMergeRow.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMerge = 0x20000001;
constexpr uint32_t kRows = 300;
constexpr uint32_t kDeleted = 50;

// The merge's 300 rows at the client, held open as a window holds them; row i + 1 is at place
// i + 1.
class OpenMerge : public CMergeRowsObserver {
public:
    OpenMerge() {
        m_echo.Load();
        std::vector<resultviews::MergeResultRow> rows;
        for (uint32_t i = 1; i <= kRows; ++i) {
            rows.push_back({i, static_cast<uint16_t>(i), std::to_string(i), "Driver",
                            std::to_string(i), 1000.0 - i, ""});
        }
        m_echo.SetMergeRows(kMerge, rows);
        Attach(m_echo.Comm().FindMerge(kMerge));
        m_echo.Answer();
        m_echo.ClearSent();
    }
    ~OpenMerge() override { DetachFromAll(); }

    CRMComm& Comm() { return m_echo.Comm(); }
    // The row messages sent since the last call.
    size_t TakeRowMessages() {
        size_t count = 0;
        for (const uint16_t id : m_echo.SentIds()) {
            count += id == DM_ModifyMergeRow || id == DM_DeleteMergeRow ? 1 : 0;
        }
        m_echo.ClearSent();
        return count;
    }

private:
    ResultManagerEcho m_echo;
};

std::vector<uint32_t> DeletedIds() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kDeleted; ++i) {
        ids.push_back(3 + i * 5);
    }
    return ids;
}

// Nothing is answered, so every operation starts from the same 300 rows.
void Run(benchmark::State& state, const std::function<void(OpenMerge&)>& operation) {
    OpenMerge merge;
    size_t messages = 0;
    for (auto _ : state) {
        operation(merge);
        state.PauseTiming();
        messages += merge.TakeRowMessages();
        state.ResumeTiming();
    }
    state.counters["row_messages"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kAvgIterations);
}

void BM_MoveLastRowToTheTop(benchmark::State& state) {
    Run(state, [](OpenMerge& merge) {
        benchmark::DoNotOptimize(MergeRows::Move(merge.Comm(), kMerge, kRows, 1));
    });
}

void BM_MoveByHand(benchmark::State& state) {
    std::vector<MergeRows::RowPosition> plan;
    for (uint32_t i = 1; i < kRows; ++i) {
        plan.push_back({i, static_cast<uint16_t>(i + 1)});
    }
    plan.push_back({kRows, 1});
    Run(state, [&plan](OpenMerge& merge) {
        for (const MergeRows::RowPosition& row : plan) {
            merge.Comm()
                .ModifyMergeRow(kMerge, row.rowId)
                ->SetPosition(static_cast<int16_t>(row.position));
        }
        merge.Comm().CommitChanges(0, 0);
    });
}

void BM_Delete50Rows(benchmark::State& state) {
    const std::vector<uint32_t> deleted = DeletedIds();
    Run(state, [&deleted](OpenMerge& merge) {
        benchmark::DoNotOptimize(MergeRows::Delete(merge.Comm(), kMerge, deleted));
    });
}

void BM_DeleteByHand(benchmark::State& state) {
    const std::vector<uint32_t> deleted = DeletedIds();
    std::vector<MergeRows::RowPosition> plan;
    uint16_t next = 1;
    for (uint32_t i = 1; i <= kRows; ++i) {
        if ((i + 2) % 5 != 0 || i > 3 + (kDeleted - 1) * 5) {
            plan.push_back({i, next++});
        }
    }
    Run(state, [&deleted, &plan](OpenMerge& merge) {
        for (const uint32_t id : deleted) {
            merge.Comm().DeleteMergeRow(kMerge, id);
        }
        for (const MergeRows::RowPosition& row : plan) {
            merge.Comm()
                .ModifyMergeRow(kMerge, row.rowId)
                ->SetPosition(static_cast<int16_t>(row.position));
        }
        merge.Comm().CommitChanges(0, 0);
    });
}

BENCHMARK(BM_MoveLastRowToTheTop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delete50Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteByHand)->Unit(benchmark::kMicrosecond);

}  // namespace
