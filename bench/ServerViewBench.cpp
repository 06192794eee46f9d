// A server view of 100 columns with 100, 1,000 and 5,000 rows as the result manager sends it:
// the whole row set (0x8024) to one and to ten subscribers, and a one-row change (0x8026) with
// the row refilled. The baseline is a plain copy of the same payload bytes, measured in the same
// run: BM_PlainCopyOfTheWholeSet copies them into a buffer of its own made for each copy, as
// every subscriber's message gets one (a block from the same allocator; fresh pages from the
// system for the largest); BM_PlainCopyIntoWarmBuffer copies them again and again into one
// buffer, the floor of a copy. A further subscriber, (ten - one) / 9, should cost little more
// than the plain copy, and a one-row change should not grow with the number of rows. The
// counter "bytes" is the size of one 0x8024.
//
// The result view over a result table of 100, 1,000 and 5,000 competitors: one competitor's lap
// and the kind-2 update of the rows it changed, beside the table's own incremental step for the
// same lap; and a full recalculation of a race of two laps a competitor with the result view
// subscribed (the whole set, kind 0, is sent), beside the same recalculation without a view.
//
// The run information view and the announcement timer: see the end of the file.
#include "bench/IntakeRace.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ChangeKinds.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/AnnouncementView.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"
#include "server/views/ResultView.h"
#include "server/views/RunInfoView.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/FakeDataStore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kColumns = 100;

// A module that takes every message and drops it, as a kernel that delivered it would; like the
// kernel, it takes a message whose rows are shared by every subscriber's as it is.
class SinkModule : public CBaseModule {
public:
    SinkModule() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_bytes += message->GetPayloadLength();
            return 1u;
        };
        hooks.takesSharedTails = true;
        Bind(reinterpret_cast<CModuleContainer*>(this), 5, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& /*message*/) override { return nullptr; }
    void NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) override {}
    void WriteLog(const std::string&, const std::string&, uint8_t, uint32_t) override {}

    uint64_t m_bytes = 0;
};

// A result row's mix of cells: numbers, names, times, gaps, speeds.
class WideRow : public CBaseViewRow {
public:
    explicit WideRow(uint32_t id) : CBaseViewRow(id) {}
    void FillCells(CBaseDataCommInterface* /*data*/) override {
        ClearCells();
        const int64_t base = static_cast<int64_t>(GetRowId()) * 1'000'003 + m_version;
        for (int column = 0; column < kColumns; ++column) {
            switch (column % 6) {
                case 0:
                    PutDWordCell(static_cast<uint32_t>(base + column));
                    break;
                case 1:
                    PutStringCell("Competitor name");
                    break;
                case 2:
                    PutTimeCell(83'000'000 + base + column);
                    break;
                case 3:
                    PutDiffCell(1'250'000 + column);
                    break;
                case 4:
                    PutDoubleCell(123.456 + column);
                    break;
                default:
                    PutIntegerCell(column);
                    break;
            }
        }
    }
    int m_version = 0;
};

class WideView : public CBaseView {
public:
    WideView(CBaseModule* owner, int rows) : CBaseView(owner, nullptr), m_rowCount(rows) {}
    bool DefineColumns() override {
        static constexpr uint8_t kTypes[] = {0, 3, 4, 6, 2, 1};
        for (int column = 0; column < kColumns; ++column) {
            AddColumn(kTypes[column % 6], "lgHeader_Column", 60, 1, true);
        }
        for (int id = 0; id < m_rowCount; ++id) {
            auto row = std::make_unique<WideRow>(static_cast<uint32_t>(id));
            row->FillCells(nullptr);
            AddRow(std::move(row));
        }
        return true;
    }
    void Subscribe(int count) {
        for (int client = 0; client < count; ++client) {
            CMessage request(0x8021, 5, 0, 0);
            request.SetSource(0x20, static_cast<uint32_t>(client + 1), 0xC11E47);
            AddSubscriber(request, static_cast<uint32_t>(client));
        }
    }

private:
    int m_rowCount;
};

struct Fixture {
    explicit Fixture(int rows, int subscribers) : view(&sink, rows) {
        view.Initialize(CParameters(), "lgView_Results");
        view.Subscribe(subscribers);
    }
    SinkModule sink;
    WideView view;
};

void BM_PlainCopyOfTheWholeSet(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), 1);
    const auto master = fixture.view.MakeUpdateMessage(0, fixture.view.GetRowOrder(), nullptr);
    for (auto _ : state) {
        // A buffer of its own for each copy, from the allocator every message's payload comes
        // from, given back after the copy as a sent message's is.
        CVxBuffer copy(master->GetLength());
        copy.PutBytes(master->GetData(), master->GetLength());
        benchmark::DoNotOptimize(copy.GetData());
    }
    state.counters["bytes"] = static_cast<double>(master->GetLength());
}

void BM_PlainCopyIntoWarmBuffer(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), 1);
    const auto master = fixture.view.MakeUpdateMessage(0, fixture.view.GetRowOrder(), nullptr);
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        copy.assign(master->GetData(), master->GetData() + master->GetLength());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = static_cast<double>(master->GetLength());
}

void WholeSetTo(benchmark::State& state, int subscribers) {
    Fixture fixture(static_cast<int>(state.range(0)), subscribers);
    uint32_t bytes = 0;
    for (auto _ : state) {
        auto master = fixture.view.MakeUpdateMessage(0, fixture.view.GetRowOrder(), nullptr);
        bytes = master->GetLength();
        fixture.view.SendToSubscribers(std::move(master));
    }
    state.counters["bytes"] = bytes;
}

void BM_WholeSetToOneSubscriber(benchmark::State& state) {
    WholeSetTo(state, 1);
}

void BM_WholeSetToTenSubscribers(benchmark::State& state) {
    WholeSetTo(state, 10);
}

void BM_OneRowChange(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Fixture fixture(rows, 1);
    auto* row = static_cast<WideRow*>(fixture.view.FindRow(static_cast<uint32_t>(rows / 2)));
    for (auto _ : state) {
        ++row->m_version;
        row->FillCells(nullptr);
        fixture.view.SendToSubscribers(
            fixture.view.MakeUpdateMessage(CBaseView::kKindModified, {row}, nullptr));
    }
}

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 36'000 * kSecond;
constexpr uint32_t kGreen = CLapRow::kGreen << CLapRow::kFlagKindShift;
constexpr uint32_t kRunId = 0x40000001;

// A store that knows one run: the table.
class OneRunStore : public FakeDataStore {
public:
    CBaseRun* FindRun(uint32_t runId) override { return runId == kRunId ? m_table : nullptr; }
    CBaseRun* m_table = nullptr;
};

// A race of n competitors with two laps each, the result view of it with one subscriber.
struct ResultRace {
    explicit ResultRace(size_t n) : table(nullptr, nullptr), view(&sink, &store) {
        rules.SetDefaults();
        table.SetRuleTable(&rules);
        table.SetType(CBaseRun::kTypeRace);
        table.SetFlags(CBaseRun::kFlagStarted);
        table.SetId(kRunId);
        line.SetId(257);
        line.SetFlags(CBaseTimeline::kLapCounter);
        competitors.resize(n);
        for (size_t i = 0; i < n; ++i) {
            competitors[i].SetId(static_cast<uint32_t>(i + 1));
            competitors[i].SetNumber(std::to_string(i + 1));
            competitors[i].SetLastName("Driver");
            competitors[i].SetClass(i % 2 == 0 ? "A" : "B");
        }
        start = std::make_unique<CLapRow>(nullptr, 9999, &table, &rules);
        start->InitFromPassing(Passing(kStart, 0), nullptr, kGreen, nullptr);
        start->ClearElapsedTime();
        for (auto& competitor : competitors) {
            table.CreateRow(&competitor)->SetReferenceLap(start.get());
        }
        for (size_t i = 0; i < n; ++i) {
            CResultRow* row = table.FindRow(static_cast<uint32_t>(i + 1));
            const int64_t offset = static_cast<int64_t>(i) * 10'000;
            Lap(row, kStart + kSecond + offset);
            Lap(row, kStart + 60 * kSecond + offset);
        }
        table.ClearChangedRows();
        table.ClearRowsWithNewGaps();
        store.m_table = &table;
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRunId);
        view.Initialize(parameters, "lgView_Results");
        CMessage request(0x8021, 5, 0, 0);
        request.SetSource(0x20, 1, 0xC11E47);
        view.AddSubscriber(request, 1);
        view.OnResultsChanged(kChangeReloaded, nullptr, 0);
        nextLap = kStart + 120 * kSecond;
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

    // The next lap of the leader, as the table takes it.
    void LeaderLap() {
        Lap(table.FindRow(1), nextLap);
        nextLap += 60 * kSecond;
    }

    SinkModule sink;
    OneRunStore store;
    CTheMatrix rules;
    CResultTable table;
    CResultView view;
    CBaseTimeline line;
    std::vector<CBaseCompetitor> competitors;
    std::deque<CBasePassing> passings;
    std::unique_ptr<CLapRow> start;
    int64_t nextLap = 0;
};

void BM_TableStepOfOneLap(benchmark::State& state) {
    ResultRace race(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        race.LeaderLap();
        state.PauseTiming();
        race.table.ClearChangedRows();
        state.ResumeTiming();
    }
}

void BM_OneLapToAKind2Update(benchmark::State& state) {
    ResultRace race(static_cast<size_t>(state.range(0)));
    const uint64_t before = race.sink.m_bytes;
    int64_t updates = 0;
    for (auto _ : state) {
        race.LeaderLap();
        race.view.OnResultsChanged(kChangeModified, nullptr, 0);
        race.table.ClearChangedRows();
        ++updates;
    }
    state.counters["bytes"] =
        updates > 0 ? static_cast<double>(race.sink.m_bytes - before) / static_cast<double>(updates)
                    : 0.0;
}

// A race of n competitors two laps in (the line and three splits), fed as the data manager
// feeds it; with the result view subscribed when asked.
struct RecalculatedRace {
    RecalculatedRace(uint32_t n, bool withView)
        : race(n, 60 * IntakeRace::kSecond), view(&race.Module(), &race.Store()) {
        race.Generate(1 + 2 * IntakeRace::kTimelines * n);
        race.LoadAll();
        if (withView) {
            CParameters parameters;
            parameters.SetUInt("UniqueID", IntakeRace::kRun);
            view.Initialize(parameters, "lgView_Results");
            CMessage request(0x8021, 5, 0, 0);
            request.SetSource(0x20, 1, 0xC11E47);
            view.AddSubscriber(request, 1);
        }
        race.Module().ClearSent();
    }
    IntakeRace race;
    CResultView view;
};

// The bytes of the kind-0 messages among those sent, and how many there were.
std::pair<uint64_t, int> WholeSets(FakeModule& module) {
    uint64_t bytes = 0;
    int count = 0;
    for (const CMessage* message : module.Sent()) {
        if (message->GetId() == RM_ViewAllRows) {
            bytes += message->GetLength();
            ++count;
        }
    }
    return {bytes, count};
}

void BM_FullRecalculationKind0(benchmark::State& state) {
    RecalculatedRace fixture(static_cast<uint32_t>(state.range(0)), true);
    uint64_t bytes = 0;
    int sets = 0;
    for (auto _ : state) {
        fixture.race.Table().Recalculate(true);
        state.PauseTiming();
        const auto [b, n] = WholeSets(fixture.race.Module());
        bytes += b;
        sets += n;
        fixture.race.Module().ClearSent();
        state.ResumeTiming();
    }
    if (sets != static_cast<int>(state.iterations())) {
        state.SkipWithError("a recalculation did not send the whole set once");
        return;
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(sets);
}

// Baseline: the same recalculation with no view on the table.
void BM_FullRecalculationWithoutView(benchmark::State& state) {
    RecalculatedRace fixture(static_cast<uint32_t>(state.range(0)), false);
    for (auto _ : state) {
        fixture.race.Table().Recalculate(true);
        state.PauseTiming();
        fixture.race.Module().ClearSent();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_TableStepOfOneLap)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneLapToAKind2Update)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecalculationKind0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRecalculationWithoutView)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfTheWholeSet)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_PlainCopyIntoWarmBuffer)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_WholeSetToOneSubscriber)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_WholeSetToTenSubscribers)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_OneRowChange)->Arg(100)->Arg(1000)->Arg(5000);

// ---------------------------------------------------------------------------------------------
// Feed-facing views: the run information row refilled by the once-a-second timer over a run of
// n competitors (its counts walk every row), beside a tick within the same second that finds
// nothing to do; and the announcement timer over 500 announcements ticking every 200 ms, whose
// counter "scans" is the share of ticks that looked at the rows (one in five).

namespace {

// The run information view over the race, the clock moved by hand.
struct RunInfoRace {
    explicit RunInfoRace(size_t n)
        : clock(kStart + 200 * kSecond), race(n), view(&race.sink, &race.store) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRunId);
        view.Initialize(parameters, "lgView_RunInfo");
        CMessage request(0x8021, 5, 0, 0);
        request.SetSource(0x20, 1, 0xC11E47);
        view.AddSubscriber(request, 1);
    }
    CManualClock clock;
    ResultRace race;
    CRunInfoView view;
};

void BM_RunInfoRefillOnANewSecond(benchmark::State& state) {
    RunInfoRace fixture(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        fixture.clock.Advance(kSecond);
        fixture.view.OnTimer(nullptr);
    }
}

void BM_RunInfoTickInTheSameSecond(benchmark::State& state) {
    RunInfoRace fixture(static_cast<size_t>(state.range(0)));
    fixture.view.OnTimer(nullptr);
    for (auto _ : state) {
        fixture.view.OnTimer(nullptr);
    }
}

// A run whose announcements are held, as while a view observes them.
class AnnouncedRun : public CBaseRun {
public:
    explicit AnnouncedRun(int count) {
        SetId(kRunId);
        m_announcements = std::make_unique<CAnnouncementContainer>(nullptr, nullptr, nullptr);
        CMessage all(DM_OpenRun, 5, 0, 0);
        all.PutInt32(count);
        for (int id = 1; id <= count; ++id) {
            CBaseAnnouncement announcement;
            announcement.SetId(static_cast<uint32_t>(id));
            announcement.SetTimestamp(kStart - id * kSecond);
            announcement.SetType(id % 3 == 0 ? 1 : 2);
            announcement.SetText("Car 7 black and orange flag");
            announcement.Serialize(all, false);
        }
        all.Rewind();
        m_announcements->HandleMessage(all);
    }
};

class AnnouncedStore : public FakeDataStore {
public:
    explicit AnnouncedStore(CBaseRun* run) : m_run(run) {}
    CBaseRun* FindRun(uint32_t runId) override { return runId == kRunId ? m_run : nullptr; }
    CBaseRun* m_run;
};

void BM_AnnouncementTimerEvery200ms(benchmark::State& state) {
    CManualClock clock(kStart);
    SinkModule sink;
    AnnouncedRun run(static_cast<int>(state.range(0)));
    AnnouncedStore store(&run);
    CAnnouncementView view(&sink, &store, CAnnouncementView::kAllTypes);
    CParameters parameters;
    parameters.SetUInt("UniqueID", kRunId);
    view.Initialize(parameters, "lgView_Announcements");
    const uint64_t before = view.GetTimerScanCount();
    int64_t ticks = 0;
    for (auto _ : state) {
        clock.Advance(200'000);
        view.OnTimer(nullptr);
        ++ticks;
    }
    state.counters["scans"] = ticks > 0 ? static_cast<double>(view.GetTimerScanCount() - before) /
                                              static_cast<double>(ticks)
                                        : 0.0;
}

}  // namespace

BENCHMARK(BM_RunInfoRefillOnANewSecond)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunInfoTickInTheSameSecond)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnouncementTimerEvery200ms)->Arg(500)->Unit(benchmark::kMicrosecond);
