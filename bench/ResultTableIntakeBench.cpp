// The result table fed as the data manager feeds it: a race on a track of four timelines (the
// line and three splits) and three sections, with a green flag before the start.
// - BM_IncrementalPassing/N: one new passing message (the next crossing of the race, in time
//   order) for a run of N competitors, from the message to the updated lists and gaps.
// - BM_RecalculateDay: the full recalculation of a 24-hour run of 60 cars on four timelines
//   (200,000 passings).
// - BM_LapRowMemory: the resident memory the table adds for 400,000 lap rows (four timelines,
//   three sections), reported as the counter "MB"; the passings themselves are loaded before.
// Baseline: BM_SortPassingsBaseline, the time sort of the 200,000 passings alone.
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ResultsObserver.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ManualClock.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRun = 0x40000009;
constexpr uint32_t kEvent = 0x80000009;
constexpr uint32_t kTrack = 9;
constexpr uint32_t kFirstTimeline = 257;
constexpr uint32_t kTimelines = 4;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 8 * 3600 * kSecond;

// A results observer keeps the table active.
class Watcher : public CResultsObserver {};

// A run with its table, track and competitors, and a generator of the race's crossings.
class Race {
public:
    Race(uint32_t competitors, int64_t lapTime)
        : m_clock(kStart), m_table(&m_module, &m_store), m_lapTime(lapTime) {
        CClock::SetCurrent(&m_clock);
        m_rules.SetDefaults();
        m_track.SetId(kTrack);
        m_track.SetPhotocellTimeout(0);
        for (uint32_t i = 0; i < kTimelines; ++i) {
            auto timeline = std::make_unique<CBaseTimeline>();
            timeline->SetId(kFirstTimeline + i);
            timeline->SetFlags(i == 0 ? CBaseTimeline::kLapCounter : 0);
            timeline->SetOrder(static_cast<uint8_t>(i));
            m_track.GetTimelines().Add(timeline.get());
            m_timelines.push_back(std::move(timeline));
        }
        for (uint32_t i = 0; i + 1 < kTimelines; ++i) {
            auto section = std::make_unique<CBaseSection>();
            section->SetId(static_cast<uint8_t>(i + 1));
            section->SetEntryTimelineId(kFirstTimeline + i);
            section->SetExitTimelineId(kFirstTimeline + i + 1);
            section->SetOrder(static_cast<uint8_t>(i));
            section->SetTrackSectionIndex(static_cast<uint8_t>(i));
            section->SetLength(1000.0);
            m_track.GetSections().Add(section.get());
            m_track.GetTrackSections().Add(section.get());
            m_sections.push_back(std::move(section));
        }
        m_event.SetId(kEvent);
        m_event.SetTrackId(kTrack);
        m_store.m_tracks[kTrack] = &m_track;
        m_store.m_events[kEvent] = &m_event;
        m_store.m_rootEvents[&m_event] = &m_event;
        m_table.SetId(kRun);
        m_table.SetEventId(kEvent);
        m_table.SetType(CBaseRun::kTypeRace);
        m_table.SetFlags(CBaseRun::kFlagStarted);
        m_table.SetRuleTable(&m_rules);
        m_competitors = competitors;
        m_watcher.CResultsObserver::Attach(&m_table);
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutInt32(static_cast<int32_t>(competitors));
            for (uint32_t id = 1; id <= competitors; ++id) {
                CBaseCompetitor competitor;
                competitor.SetId(id);
                competitor.SetStartPosition(static_cast<uint16_t>(id));
                competitor.SetClass(id % 2 == 0 ? "A" : "B");
                competitor.Serialize(b, false);
            }
            b.PutInt32(0);
        });
    }
    ~Race() {
        m_watcher.CResultsObserver::Detach(&m_table);
        CClock::SetCurrent(nullptr);
    }

    // The race's crossings in time order: a green flag, then every competitor round the four
    // timelines, each a little slower than the one before.
    void Generate(size_t count) {
        m_generated.reserve(m_generated.size() + count);
        if (m_generated.empty()) {
            CBasePassing flag(NextId());
            flag.SetTime(kStart - 10 * kSecond);
            flag.SetBits(CBasePassing::kTypeOther << 2);
            flag.SetCalculatedBits(CLapRow::kGreen);
            m_generated.push_back(flag);
        }
        while (m_generated.size() < count) {
            // One step of the race clock: the crossing of every competitor at the next
            // timeline, sorted by time.
            std::vector<CBasePassing> step;
            for (uint32_t id = 1; id <= m_competitors; ++id) {
                const int64_t pace = m_lapTime + static_cast<int64_t>(id) * 20'000;
                const int64_t time =
                    kStart + id * 100'000 + (m_step * pace) / static_cast<int64_t>(kTimelines);
                CBasePassing passing(0);
                passing.SetTime(time - time % 100);
                passing.SetTransponderCode(1000 + id);
                passing.SetCompetitorId(id);
                passing.SetTimelineId(kFirstTimeline + static_cast<uint32_t>(m_step % kTimelines));
                step.push_back(passing);
            }
            std::stable_sort(step.begin(), step.end(), [](const auto& a, const auto& b) {
                return a.GetTimeOfDay() < b.GetTimeOfDay();
            });
            for (CBasePassing& passing : step) {
                passing.SetId(NextId());
                m_generated.push_back(passing);
            }
            ++m_step;
        }
    }

    // The data manager's answer to the table's request: all generated passings; the table
    // recalculates.
    void LoadAll() {
        Deliver(DM_GetPassings, [&](CVxBuffer& b) {
            b.PutUInt32(static_cast<uint32_t>(m_generated.size()));
            for (CBasePassing& passing : m_generated) {
                passing.Serialize(b, false);
            }
        });
        m_fed = m_generated.size();
        m_module.ClearSent();
    }

    // The next generated passing as the data manager's new-passing message.
    void FeedNext() {
        if (m_fed == m_generated.size()) {
            Generate(m_generated.size() + 10'000);
        }
        CBasePassing& passing = m_generated[m_fed++];
        m_clock.Set(passing.GetTimeOfDay());
        Deliver(DM_AddPassings, [&](CVxBuffer& b) {
            b.PutUInt32(1);
            passing.Serialize(b, false);
        });
    }

    CResultTable& Table() { return m_table; }
    FakeModule& Module() { return m_module; }
    std::vector<CBasePassing>& Generated() { return m_generated; }

private:
    uint32_t NextId() { return static_cast<uint32_t>(m_generated.size() + 1); }

    template <typename Write>
    void Deliver(uint16_t id, Write write) {
        CMessage message(id, FakeModule::kModuleId, 0, 0);
        write(message);
        message.Rewind();
        m_table.HandleMessage(message);
    }

    CManualClock m_clock;
    FakeModule m_module;
    FakeDataStore m_store;
    CTheMatrix m_rules;
    CBaseTrack m_track;
    std::vector<std::unique_ptr<CBaseTimeline>> m_timelines;
    std::vector<std::unique_ptr<CBaseSection>> m_sections;
    CBaseEvent m_event;
    CResultTable m_table;
    Watcher m_watcher;
    uint32_t m_competitors = 0;
    int64_t m_lapTime;
    int64_t m_step = 0;
    std::vector<CBasePassing> m_generated;
    size_t m_fed = 0;
};

long ResidentPages() {
    long size = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(file);
    }
    return resident;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_IncrementalPassing(benchmark::State& state) {
    const auto competitors = static_cast<uint32_t>(state.range(0));
    Race race(competitors, 90 * kSecond);
    // Ten laps of the race are in before the measured passings.
    race.Generate(1 + 10 * kTimelines * competitors);
    race.LoadAll();
    for (auto _ : state) {
        race.FeedNext();
        state.PauseTiming();
        race.Module().ClearSent();
        state.ResumeTiming();
    }
    if (race.Table().GetLeaderLaps() < 10) {
        state.SkipWithError("the race made no laps");
    }
}
BENCHMARK(BM_IncrementalPassing)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Iterations(4000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// 200,000 passings of 60 cars on four timelines make about 833 laps each: a lap of 104 s.
void BM_RecalculateDay(benchmark::State& state) {
    Race race(60, 104 * kSecond);
    race.Generate(200'000);
    race.LoadAll();
    for (auto _ : state) {
        race.Table().Recalculate(true);
    }
    if (race.Table().GetLeaderLaps() < 800) {
        state.SkipWithError("the day race is too short");
    }
    state.counters["laps"] = static_cast<double>(race.Table().GetLeaderLaps());
}
BENCHMARK(BM_RecalculateDay)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortPassingsBaseline(benchmark::State& state) {
    Race race(60, 104 * kSecond);
    race.Generate(200'000);
    std::vector<const CBasePassing*> passings;
    for (const CBasePassing& passing : race.Generated()) {
        passings.push_back(&passing);
    }
    std::reverse(passings.begin(), passings.end());
    for (auto _ : state) {
        std::vector<const CBasePassing*> sorted = passings;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
            return a->GetTimeOfDay() < b->GetTimeOfDay();
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortPassingsBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);

// 100 cars, 4,000 laps each over the four timelines: 400,000 lap rows from 1.6 million
// passings. "MB" is the heap that the rows and lap rows hold (what a reset of the results
// gives back), "bytes_per_lap" the same for each lap row, "resident_MB" the growth of the process while the passings load and the table
// recalculates, the run's passings included.
void BM_LapRowMemory(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<Race>(100, 60 * kSecond);
        race->Generate(1 + 100 * 4000 * kTimelines);
        race->Module().ClearSent();
        const long before = ResidentPages();
        state.ResumeTiming();
        race->LoadAll();
        state.PauseTiming();
        const long after = ResidentPages();
        size_t laps = 0;
        for (const CLapRow* lap : race->Table().GetLapRows()) {
            laps += lap->GetCompetitorId() >= 0 ? 1 : 0;
        }
        const size_t held = HeapInUse();
        race->Table().ResetResults(false);
        const size_t released = HeapInUse();
        const double pageMb = 4096.0 / (1024.0 * 1024.0);
        state.counters["MB"] = static_cast<double>(held - released) / (1024.0 * 1024.0);
        state.counters["resident_MB"] = static_cast<double>(after - before) * pageMb;
        state.counters["lap_rows"] = static_cast<double>(laps);
        state.counters["bytes_per_lap"] =
            laps > 0 ? static_cast<double>(held - released) / static_cast<double>(laps) : 0.0;
        race.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LapRowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
