// One competitor's lap in a race of 500: the lap goes through the competitor's result row and
// moves the row up the result lists, with the differences worked out again below its new
// place. Two cases: the last row goes to the top (every other row moves down and gets new
// gaps), and the last row passes only the row ahead. The baseline sorts the 500 rows into race
// order once, as a full rebuild of the lists does for each list.
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr size_t kRows = 500;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 36'000 * kSecond;  // 10:00
constexpr uint32_t kGreen = CLapRow::kGreen << CLapRow::kFlagKindShift;

// A race of 500 competitors on the grid; the last one is the one whose lap is measured.
struct Race {
    explicit Race(bool onePlace) : table(nullptr, nullptr) {
        rules.SetDefaults();
        table.SetRuleTable(&rules);
        table.SetType(CBaseRun::kTypeRace);
        table.SetFlags(CBaseRun::kFlagStarted);
        line.SetId(257);
        line.SetFlags(CBaseTimeline::kLapCounter);
        competitors.resize(kRows);
        for (size_t i = 0; i < kRows; ++i) {
            competitors[i].SetId(static_cast<uint32_t>(i + 1));
            competitors[i].SetClass(i % 2 == 0 ? "A" : "B");
            competitors[i].SetStartPosition(static_cast<uint16_t>(i + 1));
        }
        if (onePlace) {
            // The row ahead of the last has a penalty that the last one's lap beats.
            competitors[kRows - 2].SetCorrectionTotalTime(1000 * kSecond);
        }
        start = std::make_unique<CLapRow>(nullptr, 9999, &table, &rules);
        start->InitFromPassing(Passing(kStart, 0), nullptr, kGreen, nullptr);
        start->ClearElapsedTime();
        for (auto& competitor : competitors) {
            table.CreateRow(&competitor)->SetReferenceLap(start.get());
        }
        for (size_t i = 0; i + 1 < kRows; ++i) {
            CResultRow* row = table.FindRow(static_cast<uint32_t>(i + 1));
            const int64_t offset = static_cast<int64_t>(i) * 10'000;
            Lap(row, kStart + kSecond + offset);
            Lap(row, kStart + 60 * kSecond + offset);
            if (!onePlace || i + 2 < kRows) {
                Lap(row, kStart + 120 * kSecond + offset);
            }
        }
        mover = table.FindRow(static_cast<uint32_t>(kRows));
        // To the top: two laps behind every other row's two, then a third. One place up: no
        // lap yet, then one that beats the penalised row's time.
        resetPassings.push_back(&Passing(kStart + 2 * kSecond, kRows));
        if (!onePlace) {
            resetPassings.push_back(&Passing(kStart + 61 * kSecond, kRows));
            resetPassings.push_back(&Passing(kStart + 126 * kSecond, kRows));
        }
        measured = &Passing(kStart + (onePlace ? 150 : 180) * kSecond, kRows);
        ResetMover();
    }

    const CBasePassing& Passing(int64_t time, size_t competitor) {
        passings.emplace_back(static_cast<uint32_t>(passings.size() + 1));
        passings.back().SetTimeOfDay(time);
        passings.back().SetTransponderCode(static_cast<uint32_t>(1000 + competitor));
        passings.back().SetTimelineId(257);
        return passings.back();
    }

    void Lap(CResultRow* row, int64_t time) {
        bool merged = false;
        row->AddPassing(Passing(time, static_cast<size_t>(row->GetCompetitorId())), line, kGreen,
                        merged);
        table.RepositionAfterLap(row);
    }

    // The measured row back to the bottom, before its measured lap.
    void ResetMover() {
        mover->Reset();
        mover->SetReferenceLap(start.get());
        bool merged = false;
        for (const CBasePassing* passing : resetPassings) {
            mover->AddPassing(*passing, line, kGreen, merged);
        }
        table.RebuildLists();
        table.UpdateAllGaps();
        // The table hands its changed rows on at every tick, so a lap finds the sets empty.
        table.ClearChangedRows();
        table.ClearRowsWithNewGaps();
    }

    CTheMatrix rules;
    CResultTable table;
    CBaseTimeline line;
    std::vector<CBaseCompetitor> competitors;
    std::deque<CBasePassing> passings;
    std::unique_ptr<CLapRow> start;
    CResultRow* mover = nullptr;
    std::vector<const CBasePassing*> resetPassings;
    const CBasePassing* measured = nullptr;
};

void MeasureLap(benchmark::State& state, bool onePlace, uint16_t expected) {
    Race race(onePlace);
    for (auto _ : state) {
        bool merged = false;
        race.mover->AddPassing(*race.measured, race.line, kGreen, merged);
        race.table.RepositionAfterLap(race.mover);
        state.PauseTiming();
        if (race.mover->GetPosition(CResultRow::kOverall) != expected) {
            state.SkipWithError("the lap did not move the row where it belongs");
            break;
        }
        race.ResetMover();
        state.ResumeTiming();
    }
}

void BM_LapMovesLastRowToTheTop(benchmark::State& state) {
    MeasureLap(state, false, 1);
}
BENCHMARK(BM_LapMovesLastRowToTheTop)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_LapMovesLastRowOnePlaceUp(benchmark::State& state) {
    MeasureLap(state, true, static_cast<uint16_t>(kRows - 1));
}
BENCHMARK(BM_LapMovesLastRowOnePlaceUp)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SortRaceOrderBaseline(benchmark::State& state) {
    Race race(false);
    const CResultTable::RowList rows = *race.table.GetResultRows(CResultRow::kOverall);
    for (auto _ : state) {
        CResultTable::RowList list = rows;
        std::stable_sort(list.begin(), list.end(), [](CResultRow* a, CResultRow* b) {
            return CResultTable::CompareRaceOrder(*a, *b) < 0;
        });
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortRaceOrderBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
