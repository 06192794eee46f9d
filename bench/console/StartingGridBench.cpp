// The starting grid of a run of 500 competitors: built from a qualifying result (the view opened,
// its rows read, every competitor placed by registration, the grid committed and the run marked),
// and drawn at random class by class over 20 classes (target under 50 ms to the commit each);
// beside opening the same result view and reading its 500 rows alone. Reported: the bytes of the
// commits ("commit_bytes") and the records placed ("records") per build. The server's answers
// to the commits are held back, so that every build starts from the same records.
#include "console/championship/StartingGridCreator.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewObserver.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kTarget = RMCommFixture::kRun;
constexpr uint32_t kSource = RMCommFixture::kOtherRun;
constexpr int kCompetitors = 500;
constexpr int kClasses = 20;

// Both runs' competitors held open at the client, the source's result scripted.
class OpenRuns : public CCompetitorsObserver {
public:
    OpenRuns() {
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> competitors;
        std::vector<resultviews::GridResultRow> rows;
        for (int i = 1; i <= kCompetitors; ++i) {
            ResultManagerEcho::Competitor c{static_cast<uint32_t>(i), std::to_string(i), "First",
                                            "Last " + std::to_string(i)};
            c.registration = "REG" + std::to_string(i);
            c.className = "Class " + std::to_string(i % kClasses);
            c.transponder = 100000 + static_cast<uint32_t>(i);
            competitors.push_back(c);
            const int64_t best = 60'000'000 + i * 1000;
            rows.push_back({i, i, i / kClasses + 1, c.className, best, std::to_string(best)});
        }
        m_echo.SetCompetitors(kTarget, competitors);
        m_echo.SetCompetitors(kSource, competitors);
        m_echo.SetGridResults(kSource, rows);
        Attach(m_echo.Comm().FindRun(kTarget));
        Attach(m_echo.Comm().FindRun(kSource));
        m_echo.Answer();
        for (const uint16_t id : {DM_AddCompetitor, DM_ModifyCompetitor, DM_ModifyRun}) {
            m_echo.HoldBack(id);
        }
    }
    ~OpenRuns() override { DetachFromAll(); }

    CRMComm& Comm() { return m_echo.Comm(); }
    ResultManagerEcho& Echo() { return m_echo; }

    // The commits' bytes and competitor records sent from the message `from` on.
    std::pair<size_t, size_t> Commits(size_t from) const {
        size_t bytes = 0;
        size_t records = 0;
        const std::vector<CMessage*> sent = m_echo.Sent();
        for (size_t i = from; i < sent.size(); ++i) {
            const uint16_t id = sent[i]->GetId();
            if (id != DM_AddCompetitor && id != DM_ModifyCompetitor && id != DM_ModifyRun) {
                continue;
            }
            bytes += sent[i]->GetLength();
            if (id != DM_ModifyRun) {
                sent[i]->Rewind();
                uint32_t owner = 0;
                int32_t count = 0;
                sent[i]->GetUInt32(owner).GetInt32(count);
                records += static_cast<size_t>(count);
            }
        }
        return {bytes, records};
    }

private:
    ResultManagerEcho m_echo;
};

void Build(benchmark::State& state, uint8_t method, bool byClass) {
    OpenRuns runs;
    size_t bytes = 0;
    size_t records = 0;
    for (auto _ : state) {
        const size_t from = runs.Echo().Sent().size();
        CStartingGridCreator creator;
        creator.Init(&runs.Comm());
        creator.SetRun(kTarget);
        creator.SetSource(kSource);
        creator.SetMethod(method);
        creator.SetByClass(byClass);
        creator.Create();
        while (!creator.IsDone() && runs.Echo().Answer() > 0) {
        }
        state.PauseTiming();
        if (!creator.HasGrid()) {
            state.SkipWithError("no grid was built");
            break;
        }
        const auto [commitBytes, placed] = runs.Commits(from);
        bytes += commitBytes;
        records += placed;
        state.ResumeTiming();
    }
    state.counters["commit_bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
}

void BM_GridFromResult(benchmark::State& state) {
    Build(state, CStartingGridCreator::kResult, false);
}
BENCHMARK(BM_GridFromResult)->Unit(benchmark::kMillisecond);

void BM_RandomByClass(benchmark::State& state) {
    Build(state, CStartingGridCreator::kRandom, true);
}
BENCHMARK(BM_RandomByClass)->Unit(benchmark::kMillisecond);

// Holds a view as the builder does, and lets it go.
class ViewReader : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t, CVxView*) override {}
};

// The baseline: the same result view opened and its 500 rows read, nothing placed.
void BM_ReadResultViewAlone(benchmark::State& state) {
    OpenRuns runs;
    size_t cells = 0;
    for (auto _ : state) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kSource);
        parameters.SetInt("SortType", 1);
        CVxView* view = runs.Comm().GetView("lgView_Results", true, parameters, 0);
        ViewReader reader;
        reader.AttachView(view);
        runs.Echo().Answer();
        if (view == nullptr) {
            state.SkipWithError("the result view did not open");
            break;
        }
        view->SetSortColumn("lgHeader_Pos", true);
        const int32_t best = view->FindColumnIndex("lgHeader_BestTm");
        for (const CVxViewRow* row : view->GetVisibleRows()) {
            const CVxViewCell* cell = row->GetCell(best);
            cells += cell != nullptr && !cell->GetText().empty() ? 1 : 0;
            benchmark::DoNotOptimize(cell != nullptr ? cell->GetInt64() : 0);
        }
        state.PauseTiming();
        reader.DetachView(view);
        runs.Echo().Answer();
        state.ResumeTiming();
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadResultViewAlone)->Unit(benchmark::kMillisecond);

}  // namespace
