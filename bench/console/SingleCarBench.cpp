// One refresh of the single-car qualifying panel's rules over a qualifying of 40 cars and 2,000
// lap rows, beside a plain walk of the same rows: the panel refreshes on every passing and every
// results update while its bar moves in 25 ms steps, so a refresh has to stay far below that
// (target: under 2 ms). Two forms: attempts marked with warm-up flags (the walk stops at the
// last one), and a run without any warm-up flag, where the walk goes through every row.
#include "console/timing/SingleCarModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int32_t kCars = 40;
constexpr int32_t kRows = 2'000;
constexpr int64_t kSecond = 1'000'000;
constexpr uint16_t kLapsPerCar = 60;

RMLapRow FlagRow(uint32_t id, int64_t time, uint32_t colour) {
    RMLapRow row = LapRow(id, time, -1, CRMLapViewRow::kKindFlag);
    row.flags |= colour << CRMLapViewRow::kColourShift;
    return row;
}

// A single-car qualifying run whose cars went out one after the other, each for its share of
// the rows under green; with warm-up flags, each attempt starts with one.
class Qualifying {
public:
    explicit Qualifying(bool warmupFlags) {
        m_echo.Load();
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        run->SetFlags(run->GetFlags() | SingleCarModel::kSingleCarFlag);
        run->SetType(SingleCarModel::kQualifyingType);
        run->SetRaceDistance(kLapsPerCar);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();

        std::vector<ResultManagerEcho::Competitor> competitors;
        std::vector<resultviews::LapTimeResultRow> results;
        for (int32_t car = 1; car <= kCars; ++car) {
            competitors.push_back({static_cast<uint32_t>(car), std::to_string(car), "Driver",
                                   "No" + std::to_string(car), static_cast<uint32_t>(1000 + car)});
            results.push_back({car, car, std::to_string(car), "Driver No" + std::to_string(car), 10,
                               59 * kSecond, 60 * kSecond});
        }
        m_echo.SetCompetitors(kRun, competitors);
        m_echo.SetLapTimeResults(kRun, results);

        std::vector<RMLapRow> rows;
        uint32_t id = 1;
        int64_t time = 36'000 * kSecond;
        rows.push_back(FlagRow(id++, time, 1));
        const int32_t perCar = kRows / kCars;
        for (int32_t car = 1; car <= kCars; ++car) {
            for (int32_t lap = 0; lap < perCar - (warmupFlags ? 1 : 0); ++lap) {
                time += 60 * kSecond;
                RMLapRow row = LapRow(id++, time, car, 0, static_cast<uint32_t>(1000 + car));
                row.lap = static_cast<uint16_t>(lap % kLapsPerCar);
                row.lapTime = 60 * kSecond;
                row.flags |= 1u << CRMLapViewRow::kColourShift;
                rows.push_back(row);
            }
            if (warmupFlags && car < kCars) {
                rows.push_back(FlagRow(id++, time + 1000, 0));
            }
        }
        m_echo.SetLapRows(kRun, std::move(rows));
        m_model.OpenRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        m_view = m_echo.Comm().FindLapView(kRun);
    }

    ResultManagerEcho m_echo;
    SingleCarModel m_model{&m_echo.Comm()};
    CRMLapView* m_view = nullptr;
};

void Refresh(benchmark::State& state, bool warmupFlags) {
    Qualifying qualifying(warmupFlags);
    if (qualifying.m_view == nullptr || qualifying.m_view->GetSortedRows().size() < kRows - 1) {
        state.SkipWithError("the lap view did not load");
        return;
    }
    for (auto _ : state) {
        qualifying.m_model.RefreshCurrentCar();
        benchmark::DoNotOptimize(qualifying.m_model.GetCurrentCar());
    }
    // After the last warm-up flag the last car is on track; without any, the first car's passing
    // is the earliest of them all.
    if (qualifying.m_model.GetCurrentCar() != (warmupFlags ? kCars : 1)) {
        state.SkipWithError("not the car expected on track");
    }
}

void BM_RefreshAfterWarmupFlags(benchmark::State& state) {
    Refresh(state, true);
}
BENCHMARK(BM_RefreshAfterWarmupFlags)->Unit(benchmark::kMicrosecond);

void BM_RefreshWithoutWarmupFlags(benchmark::State& state) {
    Refresh(state, false);
}
BENCHMARK(BM_RefreshWithoutWarmupFlags)->Unit(benchmark::kMicrosecond);

// The baseline: one walk from the newest row to the oldest, reading what the car search reads.
void BM_PlainWalkOfTheRows(benchmark::State& state) {
    Qualifying qualifying(false);
    const CRMLapView::SortedRows& rows = qualifying.m_view->GetSortedRows();
    for (auto _ : state) {
        int32_t car = -1;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const CRMLapViewRow& row = **it;
            if (row.GetCompetitorId() != -1 && (row.GetFlags() & 0x801) == 0 &&
                row.GetFields().lap < kLapsPerCar) {
                car = row.GetCompetitorId();
            }
        }
        benchmark::DoNotOptimize(car);
    }
}
BENCHMARK(BM_PlainWalkOfTheRows)->Unit(benchmark::kMicrosecond);

}  // namespace
