// The lap chart of a three-hour race of 60 cars (about 15,000 lap-view rows with flags and
// manual passings): the full layout of a loaded view, one passing added at the end of a chart of
// 1,000 and of 15,000 rows (nothing may grow with the race), painting a full-HD chart into an
// image, and the memory a tile takes. Beside it the competitor chart of 100 tiles: the work of
// one second of a live race (four progress repaints and one result change, sorted once), beside
// the same chart idle, and beside the re-sort every 100 ms that the chart no longer does.
#include "console/controls/CompetitorChartModel.h"
#include "console/controls/LapchartModel.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "platform/ui/ZQtDC.h"
#include "tests/console/controls/ResultsViewFixture.h"

#include <QImage>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int kCars = 60;

// The rows of a race: each car a passing a lap at its own pace (one in ten manual), the lap the
// leader is in, and a flag record every 20 laps; rows in time order.
class RaceRows {
public:
    explicit RaceRows(size_t count) {
        m_competitor.SetId(1);
        m_competitor.SetNumber("42");
        m_competitor.SetRegistration("R42");
        std::vector<int64_t> next(kCars);
        std::vector<uint16_t> laps(kCars, 0);
        for (int car = 0; car < kCars; ++car) {
            next[static_cast<size_t>(car)] = (40 + car) * kSecond;
        }
        uint16_t leaderLaps = 0;
        uint32_t id = 1;
        while (m_rows.size() < count) {
            size_t car = 0;
            for (size_t i = 1; i < next.size(); ++i) {
                if (next[i] < next[car]) {
                    car = i;
                }
            }
            ++laps[car];
            if (laps[car] > leaderLaps) {
                leaderLaps = laps[car];
                if (leaderLaps % 20 == 0) {
                    Add(id++, next[car] - kSecond, leaderLaps, leaderLaps, 16 | (1u << 16));
                }
            }
            Add(id++, next[car], leaderLaps, laps[car], car % 10 == 3 ? 12 : (1u << 16));
            next[car] += (42 + static_cast<int64_t>(car) / 10) * kSecond;
        }
    }

    const std::vector<std::unique_ptr<CRMLapViewRow>>& Rows() const { return m_rows; }

private:
    CRMLapViewRow* Add(uint32_t id, int64_t time, uint16_t leaderLaps, uint16_t lap, uint32_t flags) {
        RMLapRow fields;
        fields.rowId = id;
        fields.passingTime = time;
        fields.leadLaps = leaderLaps;
        fields.lap = lap;
        fields.flags = flags;
        m_rows.push_back(std::make_unique<CRMLapViewRow>(fields));
        m_rows.back()->SetCompetitor(&m_competitor);
        return m_rows.back().get();
    }

    CBaseCompetitor m_competitor;
    std::vector<std::unique_ptr<CRMLapViewRow>> m_rows;
};

void Race(LapchartModel& chart) {
    CBaseRun run;
    run.SetType(CBaseRun::kTypeRace);
    chart.UpdateMode(&run);
    chart.SetClientSize(1920, 1080);
}

void BM_LapchartLoad(benchmark::State& state) {
    const RaceRows race(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        LapchartModel chart;
        Race(chart);
        for (const auto& row : race.Rows()) {
            chart.AddRow(row.get());
        }
        chart.Layout(true, true);
        benchmark::DoNotOptimize(chart.GetExtent());
    }
    state.counters["rows"] = static_cast<double>(race.Rows().size());
}
BENCHMARK(BM_LapchartLoad)->Arg(15000)->Unit(benchmark::kMillisecond);

// The race goes on: each iteration adds the next passing of the race and lays out.
void BM_LapchartAddPassing(benchmark::State& state) {
    constexpr size_t kAdded = 2000;
    const size_t loaded = static_cast<size_t>(state.range(0));
    const RaceRows race(loaded + kAdded);
    LapchartModel chart;
    Race(chart);
    for (size_t i = 0; i < loaded; ++i) {
        chart.AddRow(race.Rows()[i].get());
    }
    chart.Layout(true, true);
    size_t next = loaded;
    for (auto _ : state) {
        chart.AddRow(race.Rows()[next++].get());
        benchmark::DoNotOptimize(chart.Layout(false, false));
    }
    state.counters["columns"] = static_cast<double>(chart.GetColumns().size());
}
BENCHMARK(BM_LapchartAddPassing)->Arg(1000)->Arg(15000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LapchartPaintFullHd(benchmark::State& state) {
    CZelStyleTable styles;
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    const RaceRows race(15000);
    LapchartModel chart;
    Race(chart);
    for (const auto& row : race.Rows()) {
        chart.AddRow(row.get());
    }
    chart.Layout(true, true);
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        ZQtDC dc(&image);
        chart.Draw(dc, {0, 0, 1920, 1080});
    }
    CZelStyleTable::SetCurrent(nullptr);
}
BENCHMARK(BM_LapchartPaintFullHd)->Unit(benchmark::kMillisecond);

void BM_LapchartMemoryPerTile(benchmark::State& state) {
    const RaceRows race(15000);
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto chart = std::make_unique<LapchartModel>();
        Race(*chart);
        for (const auto& row : race.Rows()) {
            chart->AddRow(row.get());
        }
        chart->Layout(true, true);
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_tile"] = static_cast<double>(after - before) /
                                           static_cast<double>(race.Rows().size());
    }
    state.counters["entry_bytes"] = sizeof(CRMLapchartEntry);
}
BENCHMARK(BM_LapchartMemoryPerTile)->Iterations(1)->Unit(benchmark::kMillisecond);

// One second of the competitor chart with 100 tiles: 0 idle (the progress repaints only), 1 a
// result change sorted once, 2 the same with a re-sort every 100 ms.
void BM_CompetitorChartSecond(benchmark::State& state) {
    ResultsViewFixture fixture;
    constexpr int kTiles = 100;
    std::vector<ResultsViewFixture::Row> rows;
    for (int i = 1; i <= kTiles; ++i) {
        rows.push_back(ResultsViewFixture::Passed(i, static_cast<uint32_t>(i), (i % 60) * kSecond,
                                                  60 * kSecond));
    }
    fixture.SetRows(rows);
    CompetitorChartModel chart;
    chart.SetView(fixture.view.get());
    for (int i = 1; i <= kTiles; ++i) {
        chart.AddCompetitor(fixture.AddCompetitor(static_cast<uint32_t>(i), std::to_string(i)),
                            false);
    }
    const int width = 1000;
    const int height = 700;
    chart.SortTiles();
    chart.PlaceTiles(width);
    chart.ScrollTo(0, height);
    QImage image(width, height, QImage::Format_RGB32);
    const int resorts = state.range(0) == 0 ? 0 : (state.range(0) == 1 ? 1 : 10);
    int changed = 1;
    for (auto _ : state) {
        ZQtDC dc(&image);
        for (int quarter = 0; quarter < 4; ++quarter) {
            fixture.clock.Advance(kSecond / 4);
            for (const ZRect& bar : chart.GetProgressRects()) {
                chart.Draw(dc, bar);
            }
        }
        if (resorts > 0) {
            // One car passes the line: its row changes.
            CRMCompetitorTile* tile = chart.FindTile(static_cast<uint32_t>(changed));
            tile->SetRow(fixture.view->FindRow(changed));
            changed = changed % kTiles + 1;
        }
        for (int i = 0; i < resorts; ++i) {
            chart.SortTiles();
            chart.PlaceTiles(width);
            chart.ScrollTo(chart.GetOffset(), height);
            chart.Draw(dc, {0, 0, width, height});
        }
    }
}
BENCHMARK(BM_CompetitorChartSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
