// The track-order line-up of a 60-car field from a lap view of 200,000 passings, with the live
// track positions, as the line-up list builds it on the user-interface thread when its wait ends
// (target: under 50 ms), beside one walk of the same rows keeping each car's latest passing.
#include "console/timing/LineupBuilder.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/ManualClock.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int32_t kCars = 60;
constexpr uint32_t kRows = 200'000;
constexpr int64_t kStart = 36'000'000'000;

// A loaded comm whose run's lap view holds kRows passings of kCars cars, lap after lap, with the
// lead laps the leader had at each; the line-up is made a few laps before the end.
class Race {
public:
    Race() {
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> competitors;
        for (int32_t car = 1; car <= kCars; ++car) {
            competitors.push_back({static_cast<uint32_t>(car), std::to_string(car), "First",
                                   "Last " + std::to_string(car),
                                   static_cast<uint32_t>(1000 + car)});
        }
        m_echo.SetCompetitors(kRun, std::move(competitors));
        std::vector<RMLapRow> rows;
        rows.reserve(kRows);
        for (uint32_t id = 1; id <= kRows; ++id) {
            const auto car = static_cast<int32_t>((id - 1) % kCars) + 1;
            const auto lap = static_cast<uint16_t>((id - 1) / kCars + 1);
            RMLapRow row = LapRow(id, kStart + id * 500'000, car, 0, 1000 + car);
            row.lap = lap;
            row.leadLaps = lap;
            row.flags |= 1u << CRMLapViewRow::kColourShift;
            rows.push_back(row);
        }
        m_echo.SetLapRows(kRun, std::move(rows));
        // The line-up dialog keeps the run's lap view open.
        m_view = m_echo.Comm().GetLapView(kRun, 0);
        m_observer.AttachLapView(m_view);
        m_echo.Answer();
        m_lap = static_cast<int32_t>(kRows / kCars) - 3;
    }
    ~Race() { m_observer.DetachLapView(m_view, true); }

    CManualClock m_clock{kStart};
    ResultManagerEcho m_echo;
    CRMLapViewObserver m_observer;
    CRMLapView* m_view = nullptr;
    int32_t m_lap = 0;
};

void BM_TrackOrderLineup(benchmark::State& state) {
    Race race;
    LineupBuilder builder(&race.m_echo.Comm());
    for (auto _ : state) {
        state.PauseTiming();
        builder.StartTrackOrder(kRun, race.m_lap, true);
        race.m_clock.Advance(LineupBuilder::kStartDelayUs);
        state.ResumeTiming();
        builder.Poll();
        benchmark::DoNotOptimize(builder.GetEntries().data());
    }
    if (builder.GetEntries().size() != kCars) {
        state.SkipWithError("the line-up does not hold the field");
    }
}
BENCHMARK(BM_TrackOrderLineup)->Unit(benchmark::kMillisecond);

// One walk of the rows, keeping each car's latest counted passing in a plain array.
void BM_OneWalkOfTheRows(benchmark::State& state) {
    Race race;
    std::vector<uint32_t> latest(kCars + 1);
    for (auto _ : state) {
        for (const CRMLapViewRow* row : race.m_view->GetSortedRows()) {
            if ((row->GetFlags() & CRMLapViewRow::kFlagDeleted) == 0 &&
                row->GetCompetitor() != nullptr &&
                static_cast<int32_t>(row->GetFields().leadLaps) <= race.m_lap) {
                latest[static_cast<size_t>(row->GetCompetitorId())] = row->GetId();
            }
        }
        benchmark::DoNotOptimize(latest.data());
    }
}
BENCHMARK(BM_OneWalkOfTheRows)->Unit(benchmark::kMillisecond);

}  // namespace
