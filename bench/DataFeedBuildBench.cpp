// The data feed's builders on mirrored views as the console holds them: the result view of a
// 100-car race on a track of 10 sections in transponder usage mode 2 (six driver slots), built
// with all rows (a new client) and with the one row an update changed, and the single
// run-information row; the run list of 1,000 runs with 5 user-defined fields, each run known to
// the store with two ignored timelines (all rows and one changed run), and the event list of 200
// events. Reported beside each: the bytes of the View built. The baselines are the scoreboard
// feed's standings records built from the same kind of view (sorvane_bench,
// BM_TimerStepOneRowChanged) and the server building its run list (record_view_bench,
// BM_RunsViewCreated and BM_RunsViewOneRunChanged).
//
// The record builders on a 24-hour practice of 100 cars: its 100,000 passings as a new client
// gets them from the run, and the 100,000 lap rows and 200,000 section results of its lap view,
// fed by the result manager's messages. Reported beside each: the bytes per row and the peak
// memory one build adds. The baseline is the console's lap view taking the same 100,000 rows
// (comm_bench, BM_LapViewFullLoad/rows:100000).
#include "bench/ProcessMemory.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/ConversionHelper.h"
#include "core/model/ModifyField.h"
#include "distribution/datafeed/EventPBView.h"
#include "distribution/datafeed/LaptimesPBView.h"
#include "distribution/datafeed/PassingPBView.h"
#include "distribution/datafeed/ResultPBView.h"
#include "distribution/datafeed/RunInfoPBView.h"
#include "distribution/datafeed/RunPBView.h"
#include "distribution/datafeed/SectionTimePBView.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/distribution/datafeed/BuilderFixtures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace builderkit;
namespace vm = ViewMessages;

constexpr int kCars = 100;
constexpr int kSections = 10;
constexpr uint32_t kRun = 0x40000001;
constexpr int kRuns = 1000;
constexpr int kRunFields = 5;
constexpr int kEvents = 200;
constexpr int kEventFields = 2;

std::vector<std::string> FieldKeys(const char* prefix, int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back(prefix + std::to_string(i));
    }
    return keys;
}

// A mirror of the columns with every row applied, and the builder bound to it.
class Mirror {
public:
    Mirror(const std::string& name, const Columns& columns, int rows, BasePBView& builder,
           CBaseRun& run, const char* sortKey = nullptr)
        : m_columns(columns), m_view(std::make_unique<CVxView>(name, 3, false, CParameters(), 0)) {
        m_observer.AttachView(m_view.get());
        std::vector<vm::Column> block;
        for (const auto& [type, key] : columns) {
            block.push_back({type, key, key});
        }
        ApplyColumns(*m_view, vm::ColumnBlock({}, block));
        std::vector<Bytes> all;
        for (int id = 1; id <= rows; ++id) {
            all.push_back(RowOf(columns, id));
        }
        ApplyFull(*m_view, vm::Update({}, all));
        if (sortKey != nullptr) {
            m_view->SetSortColumn(sortKey, true);
            m_view->Sort();
        }
        builder.SetView(m_view.get(), &run);
    }

    // Changes the row; `during` runs while the update is told, when the changed row is readable.
    void ChangeOneRow(int32_t id, const std::function<void()>& during) {
        m_observer.onChanged = [&during](int32_t, CVxView*) { during(); };
        ApplyModified(*m_view, vm::Update({}, {RowOf(m_columns, id)}));
        m_observer.onChanged = nullptr;
    }

private:
    Columns m_columns;
    std::unique_ptr<CVxView> m_view;
    RecordingViewObserver m_observer;
};

// The race's track, comm and run.
struct Race {
    Race() {
        SetDebugSink([](std::string_view) {});
        for (int i = 0; i < kSections; ++i) {
            const uint8_t flags = i % 3 == 0   ? CBaseSection::kShowSpeed
                                  : i % 3 == 1 ? CBaseSection::kBestLap
                                               : CBaseSection::kShowTimeAndSpeed;
            track.Add(static_cast<uint8_t>(i), flags, "Section " + std::to_string(i),
                      "S" + std::to_string(i));
        }
        comm.store.AddCompetitorField("lgHeader_CarAdditional0", "Car");
        comm.store.AddCompetitorField("lgHeader_CarAdditional1", "Sponsor");
        for (const std::string& key : FieldKeys("lgHeader_RunAdditional", kRunFields)) {
            comm.store.AddField(CModifyField::kRunFields, key, key);
        }
        for (const std::string& key : FieldKeys("lgHeader_EventAdditional", kEventFields)) {
            comm.store.AddField(CModifyField::kEventFields, key, key);
        }
        comm.SetTransponderUsage(2);
    }

    ~Race() {
        CConversionHelper::DestroyInstance();
        SetDebugSink(nullptr);
    }

    Comm comm;
    LaidTrack track;
    TrackedRun run{kRun, &track};
};

// The run list of kRuns runs, each known to the store under the id its row carries, with the
// run builder bound to it.
struct RunList {
    RunList() {
        for (int id = 1; id <= kRuns; ++id) {
            auto& known = runs.emplace_back(std::make_unique<TrackedRun>(0, nullptr));
            known->SetFinishMethod(static_cast<uint8_t>(id % 7));
            known->SetIgnoredTimelines({0x0A01, 0x0A02});
            // The made-up unique id of the row (its first column).
            race.comm.store.m_runs[static_cast<uint32_t>(id) * 100u + 1u] = known.get();
        }
    }

    Race race;
    std::vector<std::unique_ptr<TrackedRun>> runs;
    RunPBView builder{&race.comm.comm};
    Mirror mirror{"lgView_Runs", RunColumns(FieldKeys("lgHeader_RunAdditional", kRunFields)), kRuns,
                  builder, race.run};
};

// Times the builder's message, and reports its bytes.
void TimeBuilds(benchmark::State& state, BasePBView& builder) {
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> built = builder.BuildMessage();
        bytes = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ResultAllRows(benchmark::State& state) {
    Race race;
    ResultPBView builder(&race.comm.comm);
    Mirror mirror("lgView_Results", ResultColumns(&race.track), kCars, builder, race.run,
                  "lgHeader_Pos");
    builder.SetIncremental(false);
    TimeBuilds(state, builder);
}
BENCHMARK(BM_ResultAllRows)->Unit(benchmark::kMicrosecond);

void BM_ResultOneChangedRow(benchmark::State& state) {
    Race race;
    ResultPBView builder(&race.comm.comm);
    Mirror mirror("lgView_Results", ResultColumns(&race.track), kCars, builder, race.run,
                  "lgHeader_Pos");
    mirror.ChangeOneRow(kCars / 2, [&] { TimeBuilds(state, builder); });
}
BENCHMARK(BM_ResultOneChangedRow)->Unit(benchmark::kMicrosecond);

void BM_RunInfoRow(benchmark::State& state) {
    Race race;
    RunInfoPBView builder(&race.comm.comm);
    Mirror mirror("lgView_RunInfo", RunInfoColumns(&race.track), 1, builder, race.run);
    builder.SetIncremental(false);
    TimeBuilds(state, builder);
}
BENCHMARK(BM_RunInfoRow)->Unit(benchmark::kMicrosecond);

void BM_RunsAllRows(benchmark::State& state) {
    RunList list;
    list.builder.SetIncremental(false);
    TimeBuilds(state, list.builder);
}
BENCHMARK(BM_RunsAllRows)->Unit(benchmark::kMicrosecond);

void BM_RunsOneChangedRow(benchmark::State& state) {
    RunList list;
    list.mirror.ChangeOneRow(kRuns / 2, [&] { TimeBuilds(state, list.builder); });
}
BENCHMARK(BM_RunsOneChangedRow)->Unit(benchmark::kMicrosecond);

void BM_EventsAllRows(benchmark::State& state) {
    Race race;
    EventPBView builder(&race.comm.comm);
    Mirror mirror("lgView_Events",
                  EventColumns(FieldKeys("lgHeader_EventAdditional", kEventFields)), kEvents,
                  builder, race.run);
    builder.SetIncremental(false);
    TimeBuilds(state, builder);
}
BENCHMARK(BM_EventsAllRows)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kPracticeRows = 100'000;
constexpr uint32_t kPracticeResults = 200'000;
constexpr int64_t kSecond = 1'000'000;
// 24 hours of 100 cars, a passing every 0.864 s.
constexpr int64_t kPracticeSpacing = 24 * 3600 * kSecond / kPracticeRows;
constexpr int64_t kPracticeStart = 8 * 3600 * kSecond;

// Times the build, and reports its bytes per row and the peak memory one build adds (the memory
// the fixture freed is given back first, so that the build cannot hide in it).
void TimeRecordBuilds(benchmark::State& state, size_t rows,
                      const std::function<BasePBView::Bytes()>& build) {
    malloc_trim(0);
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    size_t bytes = build().size();
    const long peak = StatusKb("VmHWM:") - before;
    for (auto _ : state) {
        const BasePBView::Bytes built = build();
        bytes = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytesPerRow"] = static_cast<double>(bytes) / static_cast<double>(rows);
    state.counters["peakKB"] = static_cast<double>(peak);
}

std::vector<CBasePassing> PracticePassings() {
    std::vector<CBasePassing> passings;
    passings.reserve(kPracticeRows);
    for (uint32_t id = 1; id <= kPracticeRows; ++id) {
        CBasePassing& passing = passings.emplace_back(id);
        passing.SetTransponderCode(0x20000000 | (1000 + id % kCars));
        passing.SetTime(kPracticeStart + id * kPracticeSpacing);
        passing.SetTimelineId(id % 3 == 0 ? 0x0A01 : 0x0101);
        passing.SetHits(static_cast<uint16_t>(200 + id % 300));
        passing.SetStrength(static_cast<uint16_t>(3000 + id % 2000));
        passing.SetNoise(static_cast<uint8_t>(id % 40));
        passing.SetCompetitorId(1 + id % kCars);
        passing.SetCalculatedBits(id % 50 == 0 ? 1u << 18 : 0);
        passing.SetBits(id % 500 == 0 ? CBasePassing::kDeleted : 0);
    }
    return passings;
}

void BM_PassingsOfAPractice(benchmark::State& state) {
    SetDebugSink([](std::string_view) {});
    PassingRun practice(kRun, PracticePassings());
    SetDebugSink(nullptr);
    PassingPBView builder;
    TimeRecordBuilds(state, practice.run.GetPassingCount(),
                     [&] { return builder.BuildAllPassings(&practice.run); });
}
BENCHMARK(BM_PassingsOfAPractice)->Unit(benchmark::kMillisecond);

// The practice's lap view at a console: the run opened with its 100 competitors, then its lap
// rows and section results as the result manager sends them.
struct PracticeLapView : RMCommFixture {
    PracticeLapView() {
        SetDebugSink([](std::string_view) {});
        Load();
        view = Comm().GetLapView(RMCommFixture::kRun, 1);
        observer.AttachLapView(view);
        std::vector<CBaseCompetitor> competitors(kCars);
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutUInt32(RMCommFixture::kRun).PutInt32(kCars);
            for (int car = 0; car < kCars; ++car) {
                competitors[car].SetId(static_cast<uint32_t>(car + 1));
                competitors[car].Serialize(b, false);
            }
            b.PutInt32(0);
        });
        std::vector<RMLapRow> rows;
        rows.reserve(kPracticeRows);
        for (uint32_t id = 1; id <= kPracticeRows; ++id) {
            RMLapRow& row = rows.emplace_back(LapRow(id, kPracticeStart + id * kPracticeSpacing,
                                                     static_cast<int32_t>(1 + id % kCars)));
            row.value = 0x0101;
            row.lap = static_cast<uint16_t>(id / kCars);
            row.leadLaps = row.lap;
            row.lapTime = id <= kCars ? RMLapRow::kNoTime : kCars * kPracticeSpacing;
            row.elapsedTime = id * kPracticeSpacing;
            row.flags = 1u << CRMLapViewRow::kColourShift;
        }
        DeliverRows(RM_LapRows, rows);
        RMSectionResultGroups groups{RMCommFixture::kRun, {{}}};
        groups.groups[0].reserve(kPracticeResults);
        for (uint32_t id = 1; id <= kPracticeResults; ++id) {
            CRMSectionResult& result = groups.groups[0].emplace_back();
            result.uniqueId = static_cast<int32_t>(id);
            result.competitorId = static_cast<int32_t>(1 + id % kCars);
            result.sectionId = static_cast<int32_t>(id % 2);
            result.sectionTime = 40 * kSecond;
            result.sectionSpeed = 160.5;
            result.lap = static_cast<uint16_t>(id / (2 * kCars));
            result.leaderLap = result.lap;
            result.elapsedTime = id * kPracticeSpacing / 2;
            result.entryTime = kPracticeStart + result.elapsedTime;
            result.exitTime = result.entryTime + result.sectionTime;
        }
        Deliver(RM_SectionResults, [&](CVxBuffer& b) { groups.WriteTo(b); });
        track.SetLength(3.2);
        SetDebugSink(nullptr);
    }

    CRMLapView* view = nullptr;
    RecordingLapObserver observer;
    LaidTrack track;
    TrackedRun run{RMCommFixture::kRun, &track};
};

void BM_LapTimesOfAPractice(benchmark::State& state) {
    PracticeLapView practice;
    LaptimesPBView builder;
    TimeRecordBuilds(state, practice.view->GetSortedRows().size(),
                     [&] { return builder.BuildAllLapTimes(&practice.run, practice.view); });
}
BENCHMARK(BM_LapTimesOfAPractice)->Unit(benchmark::kMillisecond);

void BM_SectionTimesOfAPractice(benchmark::State& state) {
    PracticeLapView practice;
    SectionTimePBView builder;
    TimeRecordBuilds(state, practice.view->GetSectionResults().size(),
                     [&] { return builder.BuildAllSectionTimes(&practice.run, practice.view); });
}
BENCHMARK(BM_SectionTimesOfAPractice)->Unit(benchmark::kMillisecond);

}  // namespace
