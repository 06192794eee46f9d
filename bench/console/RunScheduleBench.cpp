// The run schedule of an event with 300 runs over three days (100 a day, six minutes apart, in a
// zone with summer time): one start time given a new time of day with the rest of its day moved
// along (the list re-sorted and its headings rebuilt), with every cell of the list filled again
// as the list asks for them afterwards; beside it, in the same run, the same shift without the
// fill, and the 300 run lines sorted alone.
#include "console/events/RunScheduleModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedTimeZone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kGroup = 0x80000010;
constexpr int kDays = 3;
constexpr int kRunsPerDay = 100;
constexpr int64_t kFirstDay = 1'718'402'400;  // 2024-06-15 00:00 in the zone (summer time)
constexpr int64_t kHour = 3600;

struct Schedule {
    ScopedTimeZone zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    std::unique_ptr<ResultManagerEcho> store = std::make_unique<ResultManagerEcho>();
    std::unique_ptr<RunScheduleModel> model;

    Schedule() {
        store->Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(kEvent);
        store->Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        uint32_t id = 0x40000100;
        for (int day = 0; day < kDays; ++day) {
            for (int i = 0; i < kRunsPerDay; ++i, ++id) {
                CModifyRun run;
                run.SetId(id);
                run.SetEventId(kGroup);
                run.SetRunName("Heat " + std::to_string(i + 1));
                run.SetType(static_cast<uint8_t>(i % 3));
                run.SetDateTime(
                    static_cast<uint32_t>(kFirstDay + day * 86'400 + 8 * kHour + i * 360));
                store->Deliver(DM_AddRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
            }
        }
        model = std::make_unique<RunScheduleModel>(store->Comm(), kEvent);
        model->Load();
    }
};

// Every cell and picture of the list, as a list shown whole asks for them.
size_t Refill(const RunScheduleModel& model) {
    size_t characters = 0;
    for (size_t line = 0; line < model.GetLineCount(); ++line) {
        for (int column = 0; column < RunScheduleModel::kColumnCount; ++column) {
            characters += model.GetText(line, column).size();
        }
        characters += static_cast<size_t>(model.GetImage(line) + 1);
    }
    return characters;
}

// Argument 1: the shift and the list filled again; 0: the shift alone.
void BM_ShiftRestOfDay(benchmark::State& state) {
    Schedule schedule;
    RunScheduleModel& model = *schedule.model;
    // The middle run of the second day moves five minutes later and back, with the 49 after it.
    const uint32_t run = 0x40000100 + kRunsPerDay + kRunsPerDay / 2;
    const int64_t original = 8 * kHour + (kRunsPerDay / 2) * 360;
    bool later = false;
    size_t characters = 0;
    for (auto _ : state) {
        later = !later;
        if (model.SetTimeOfDay(run, original + (later ? 300 : 0), true) !=
            RunScheduleModel::EditResult::kDone) {
            state.SkipWithError("the shift was refused");
            return;
        }
        if (state.range(0) != 0) {
            characters += Refill(model);
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["lines"] = static_cast<double>(model.GetLineCount());
}
BENCHMARK(BM_ShiftRestOfDay)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The run lines alone sorted by start time, from the order they were loaded in reversed.
void BM_SortRunsAlone(benchmark::State& state) {
    Schedule schedule;
    std::vector<RunScheduleModel::Line> runs;
    for (const RunScheduleModel::Line& line : schedule.model->Lines()) {
        if (!line.heading) {
            runs.push_back(line);
        }
    }
    std::reverse(runs.begin(), runs.end());
    for (auto _ : state) {
        std::vector<RunScheduleModel::Line> sorted = runs;
        std::sort(sorted.begin(), sorted.end(),
                  [](const RunScheduleModel::Line& a, const RunScheduleModel::Line& b) {
                      return a.start != b.start ? a.start < b.start : a.runId < b.runId;
                  });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_SortRunsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
