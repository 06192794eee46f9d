// The penalties list of a run with 300 corrected competitors receiving 300 competitor
// modifications in one burst (300 commits answered at once). The window (CPenaltiesDialog, shown
// offscreen) marks itself stale on each notification and fills itself once on the next turn of
// the event loop: the burst's time until the list shows the new rows, the user interface
// thread's time per notification and the fills done. Beside it, in the same run: the rows
// refilled on every notification (the list before it coalesced), the burst with nothing
// refilling (the comm and the scripted server alone), and a plain sort of the same 300 rows.
#include "console/events/PenaltiesDialog.h"
#include "console/events/PenaltiesListModel.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int kCompetitors = 300;
constexpr int64_t kSecond = 1'000'000;

// Refills the rows on every addition, modification and removal, as the list did before it
// coalesced.
class RefillingList : public CCompetitorsObserver {
public:
    explicit RefillingList(CRMComm& comm) : m_comm(comm) {}
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                              int64_t /*requestNumber*/) override {
        if (!m_refilling || !PenaltiesListModel::Refills(kind)) {
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        m_rows = PenaltiesListModel::Rows(m_comm, kRun);
        m_spent += std::chrono::steady_clock::now() - start;
        ++m_refills;
    }
    void Reset() {
        m_spent = {};
        m_refills = 0;
    }

    CRMComm& m_comm;
    bool m_refilling = true;
    std::vector<PenaltiesListModel::Row> m_rows;
    std::chrono::steady_clock::duration m_spent{};
    int m_refills = 0;
};

std::unique_ptr<ResultManagerEcho> MakeStore() {
    auto store = std::make_unique<ResultManagerEcho>();
    store->Load();
    std::vector<ResultManagerEcho::Competitor> competitors;
    for (int i = 0; i < kCompetitors; ++i) {
        const auto id = static_cast<uint32_t>(i + 1);
        competitors.push_back(
            {id, std::to_string(i + 1), "Rider", "No " + std::to_string(id), 1000 + id});
    }
    store->SetCompetitors(kRun, competitors);
    return store;
}

// Argument 1: the list refills on each notification; 0: the same burst with the list attached
// but not refilling, the share of the comm and the scripted server.
void BM_PenaltiesListBurst(benchmark::State& state) {
    std::unique_ptr<ResultManagerEcho> store = MakeStore();
    CRMComm& comm = store->Comm();
    RefillingList list(comm);
    list.m_refilling = state.range(0) != 0;
    list.Attach(comm.FindRun(kRun));
    store->Answer();
    for (uint32_t id = 1; id <= kCompetitors; ++id) {
        comm.ModifyCompetitor(kRun, id)->SetCorrectionTotalTime(5 * kSecond);
    }
    comm.CommitChanges(0, 0);
    store->Answer();
    int64_t penalty = 1;
    std::chrono::steady_clock::duration refilling{};
    int64_t allRefills = 0;
    int refills = 0;
    std::chrono::steady_clock::duration bursts{};
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kCompetitors; ++id) {
            comm.ModifyCompetitor(kRun, id)->SetCorrectionLaps(static_cast<int16_t>(penalty));
            comm.CommitChanges(0, 0);
        }
        list.Reset();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        store->Answer();
        bursts += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        refills = list.m_refills;
        allRefills += refills;
        refilling += list.m_spent;
        penalty = penalty % 20 + 1;
        state.ResumeTiming();
    }
    if (list.m_refilling && list.m_rows.size() != static_cast<size_t>(kCompetitors)) {
        state.SkipWithError("the list lost rows");
    }
    state.counters["refills"] = refills;
    state.counters["us_per_refill"] = std::chrono::duration<double, std::micro>(refilling).count() /
                                      static_cast<double>(std::max<int64_t>(allRefills, 1));
    // The burst's whole time on the user interface thread, comm included, per notification.
    state.counters["ui_us_per_notification"] =
        std::chrono::duration<double, std::micro>(bursts).count() /
        static_cast<double>(std::max<int64_t>(state.iterations(), 1)) / kCompetitors;
    list.Detach(comm.FindRun(kRun));
}
BENCHMARK(BM_PenaltiesListBurst)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The window itself: each burst's notifications mark it stale, and the event loop's next turn
// fills it once.
void BM_PenaltiesWindowBurst(benchmark::State& state) {
    std::unique_ptr<ResultManagerEcho> store = MakeStore();
    CRMComm& comm = store->Comm();
    CPenaltiesDialog window;
    window.SetData(&comm);
    window.SetRunId(kRun);
    // Following the run's competitors opens its lists.
    if (!window.Begin()) {
        state.SkipWithError("the run is not known");
        return;
    }
    store->Answer();
    for (uint32_t id = 1; id <= kCompetitors; ++id) {
        comm.ModifyCompetitor(kRun, id)->SetCorrectionTotalTime(5 * kSecond);
    }
    comm.CommitChanges(0, 0);
    store->Answer();
    window.show();
    while (window.IsRefillPending()) {
        QCoreApplication::processEvents();
    }
    int64_t penalty = 1;
    int fills = 0;
    std::chrono::steady_clock::duration bursts{};
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kCompetitors; ++id) {
            comm.ModifyCompetitor(kRun, id)->SetCorrectionLaps(static_cast<int16_t>(penalty));
            comm.CommitChanges(0, 0);
        }
        const int before = window.RefillCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        store->Answer();
        QCoreApplication::processEvents();
        while (window.IsRefillPending()) {
            QCoreApplication::processEvents();
        }
        bursts += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        fills = window.RefillCount() - before;
        penalty = penalty % 20 + 1;
        state.ResumeTiming();
    }
    if (window.Rows().size() != static_cast<size_t>(kCompetitors)) {
        state.SkipWithError("the list lost rows");
    }
    state.counters["refills"] = fills;
    state.counters["ui_us_per_notification"] =
        std::chrono::duration<double, std::micro>(bursts).count() /
        static_cast<double>(std::max<int64_t>(state.iterations(), 1)) / kCompetitors;
    window.End();
}
BENCHMARK(BM_PenaltiesWindowBurst)->Unit(benchmark::kMillisecond);

// The same 300 rows sorted by competitor id once, the least a refill does.
void BM_PlainSortOfTheRows(benchmark::State& state) {
    std::unique_ptr<ResultManagerEcho> store = MakeStore();
    CRMComm& comm = store->Comm();
    RefillingList list(comm);
    list.Attach(comm.FindRun(kRun));
    store->Answer();
    for (uint32_t id = 1; id <= kCompetitors; ++id) {
        comm.ModifyCompetitor(kRun, id)->SetCorrectionTotalTime(5 * kSecond);
    }
    comm.CommitChanges(0, 0);
    store->Answer();
    std::vector<PenaltiesListModel::Row> rows = list.m_rows;
    std::reverse(rows.begin(), rows.end());
    for (auto _ : state) {
        std::vector<PenaltiesListModel::Row> copy = rows;
        std::sort(copy.begin(), copy.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        benchmark::DoNotOptimize(copy.data());
    }
    list.Detach(comm.FindRun(kRun));
}
BENCHMARK(BM_PlainSortOfTheRows)->Unit(benchmark::kMicrosecond);

}  // namespace
