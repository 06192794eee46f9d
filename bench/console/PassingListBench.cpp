// The operator passing list of a 24-hour race: a lap view of 200,000 rows shown in the list
// (visible, 40 rows in view, following the end). Measured:
//   - bursts of 10, 50 and 200 new passings (the rows of one second at those rates) reaching the
//     lap view from the server and painted: the user-interface thread's time per burst (target
//     under 16 ms), beside the same bursts reaching the same lap view without the list (the lap
//     view's own append cost, as LapViewBench measures it);
//   - the competitor filter built over 50,000 to 200,000 rows (linear in the rows);
//   - a header sort of the list by lap time, and back to time order;
//   - the paint of one screen of the list;
//   - the memory the list holds beside the lap view without a filter, from the process's
//     resident memory at 100,000 and 200,000 rows: the rows' share is the difference between
//     the two (target under 16 bytes a row); "bytes_per_row_unpainted" is before the first
//     paint, whose window buffer does not grow with the rows.
// Counters: "resets" counts model resets during the appends (must stay 0).
#include "bench/ProcessMemory.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/PassingListModel.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/RMLapViewRow.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 36'000 * kSecond;
constexpr int kCars = 60;
constexpr uint32_t kRows = 200'000;

RMLapRow Row(uint32_t id) {
    RMLapRow row = LapRow(id, kStart + static_cast<int64_t>(id) * 400'000,
                          1 + static_cast<int32_t>(id % kCars), 0, 1000 + id % kCars);
    row.lap = static_cast<uint16_t>(id / kCars);
    row.leadLaps = row.lap;
    row.lapTime = (60 + id % 7) * kSecond + id % 1000;
    row.elapsedTime = static_cast<int64_t>(id) * 400'000;
    row.flags |= 1u << 16;
    row.secondTransponder = CRMLapViewRow::kNoTransponder;
    return row;
}

std::vector<ResultManagerEcho::Competitor> Cars() {
    std::vector<ResultManagerEcho::Competitor> cars;
    for (int car = 1; car <= kCars; ++car) {
        cars.push_back({static_cast<uint32_t>(car), std::to_string(car), "Driver",
                        "No" + std::to_string(car), 1000u + static_cast<uint32_t>(car)});
    }
    return cars;
}

class Counting : public CRMLapViewObserver {
public:
    void OnRowsAdded(CRMLapView*, const std::vector<CRMLapViewRow*>& rows) override {
        told += rows.size();
    }
    size_t told = 0;
};

// A loaded comm whose run's lap view holds `rows` rows, with or without the list on it.
class Race {
public:
    Race(uint32_t rows, bool withList) : m_next(rows) {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, Cars());
        std::vector<RMLapRow> script;
        script.reserve(rows);
        for (uint32_t id = 0; id < rows; ++id) {
            script.push_back(Row(id));
        }
        m_echo.SetLapRows(kRun, std::move(script));
        m_counting.AttachLapView(m_echo.Comm().GetLapView(kRun, 0));
        m_echo.Answer();
        malloc_trim(0);
        m_beforeListKb = StatusKb("VmRSS:");
        if (withList) {
            m_list = std::make_unique<CLapViewListCtrl>();
            m_list->Init(nullptr, &m_echo.Comm(), nullptr);
            m_list->resize(1000, 40 * 22);
            m_list->show();
            m_list->SetRun(m_echo.Comm().FindRun(kRun));
            m_echo.Answer();
            malloc_trim(0);
            m_shownKb = StatusKb("VmRSS:");
            QApplication::processEvents();
            QObject::connect(m_list->model(), &QAbstractItemModel::modelReset,
                             [this] { ++m_resets; });
        }
        malloc_trim(0);
        m_afterListKb = StatusKb("VmRSS:");
    }
    ~Race() {
        m_list.reset();
        m_counting.DetachLapView(m_echo.Comm().FindLapView(kRun), true);
        CZelStyleTable::SetCurrent(nullptr);
    }

    // One burst of new passings from the server, painted when the list is there.
    void Burst(int count) {
        for (int i = 0; i < count; ++i) {
            m_echo.DeliverRowAdded(Row(m_next++));
        }
        if (m_list) {
            QApplication::processEvents();
        }
    }

    CLapViewListCtrl& List() { return *m_list; }
    CRMLapView& View() { return *m_echo.Comm().FindLapView(kRun); }
    long ListKb() const { return m_afterListKb - m_beforeListKb; }
    // Before the list was first painted.
    long UnpaintedKb() const { return m_shownKb - m_beforeListKb; }
    int Resets() const { return m_resets; }

private:
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    Counting m_counting;
    std::unique_ptr<CLapViewListCtrl> m_list;
    uint32_t m_next;
    long m_beforeListKb = 0;
    long m_afterListKb = 0;
    long m_shownKb = 0;
    int m_resets = 0;
};

void BM_LapViewAloneBurst(benchmark::State& state) {
    Race race(kRows, false);
    const int burst = static_cast<int>(state.range(0));
    for (auto _ : state) {
        race.Burst(burst);
    }
    state.counters["rows_per_burst"] = burst;
    state.counters["us_per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * burst),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LapViewAloneBurst)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ListBurst(benchmark::State& state) {
    Race race(kRows, true);
    const int burst = static_cast<int>(state.range(0));
    for (auto _ : state) {
        race.Burst(burst);
    }
    state.counters["rows_per_burst"] = burst;
    state.counters["resets"] = race.Resets();
    state.counters["following_end"] =
        race.List().GetRowAt(race.List().GetRowCount() - 1) != nullptr ? 1 : 0;
}
BENCHMARK(BM_ListBurst)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The list's memory at two lengths: what grows with the rows is the difference (the first
// paint's window buffer, 1000 x 880 pixels of four bytes, is the same at any length).
void BM_ListMemory(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Race race(rows, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(race.List().Model().GetHeldBytes());
    }
    state.counters["list_kb"] = static_cast<double>(race.ListKb());
    state.counters["bytes_per_row"] = static_cast<double>(race.ListKb()) * 1024.0 / rows;
    state.counters["bytes_per_row_unpainted"] =
        static_cast<double>(race.UnpaintedKb()) * 1024.0 / rows;
    state.counters["model_bytes_per_row"] =
        static_cast<double>(race.List().Model().GetHeldBytes()) / rows;
}
BENCHMARK(BM_ListMemory)->Arg(100'000)->Arg(kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FilterRebuild(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Race race(rows, false);
    PassingListModel model;
    model.SetRun(nullptr, &race.View());
    for (auto _ : state) {
        model.SetCompetitorFilter({3, 17});
        benchmark::DoNotOptimize(model.GetRowCount());
        state.PauseTiming();
        model.ClearCompetitorFilter();
        state.ResumeTiming();
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_FilterRebuild)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_HeaderSort(benchmark::State& state) {
    Race race(kRows, true);
    for (auto _ : state) {
        race.List().SetSortColumn(PassingListModel::kLapTime, true);
        QApplication::processEvents();
        state.PauseTiming();
        race.List().SetSortColumn(PassingListModel::kPassingTime, true);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond);

void BM_PaintScreen(benchmark::State& state) {
    Race race(kRows, true);
    for (auto _ : state) {
        race.List().viewport()->repaint();
    }
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

}  // namespace
