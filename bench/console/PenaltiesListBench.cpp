// The penalties list of a run with 300 corrected competitors receiving 300 competitor
// modifications in one burst (300 commits answered at once), each notification refilling the
// list as the window does: the burst's time, the list thread's time per notification and the
// refills done; beside a plain sort of the same 300 rows by competitor id.
#include "console/events/PenaltiesListModel.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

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

// Refills the rows on every addition, modification and removal, as the list window does.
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
    double perNotificationUs = 0;
    int refills = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t id = 1; id <= kCompetitors; ++id) {
            comm.ModifyCompetitor(kRun, id)->SetCorrectionLaps(static_cast<int16_t>(penalty));
            comm.CommitChanges(0, 0);
        }
        list.Reset();
        state.ResumeTiming();
        store->Answer();
        state.PauseTiming();
        refills = list.m_refills;
        perNotificationUs =
            std::chrono::duration<double, std::micro>(list.m_spent).count() / std::max(refills, 1);
        penalty = penalty % 20 + 1;
        state.ResumeTiming();
    }
    if (list.m_refilling && list.m_rows.size() != static_cast<size_t>(kCompetitors)) {
        state.SkipWithError("the list lost rows");
    }
    state.counters["refills"] = refills;
    state.counters["ui_us_per_notification"] = perNotificationUs;
    list.Detach(comm.FindRun(kRun));
}
BENCHMARK(BM_PenaltiesListBurst)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
