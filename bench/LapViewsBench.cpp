// A race of 60 cars over 300 laps with a two-section lap and a timed pit lane, each car through
// the pit lane every 50 laps: a full recalculation of the run with every lap and driver view
// subscribed, which rebuild and send their whole row sets, beside the same recalculation with
// only a listener that does nothing, in the same run. The views should add no more than the
// recalculation's own time. The counter "lapTimesBytes" is the size of the lap-time table's kind 0.
// Then the recalculation with each view alone, to show where the views' share goes, and both
// again with one car's split passing halfway through the race moved by a millisecond (and back)
// before each recalculation, as an operator's correction: that car's laps change, the others'
// stay as they were.
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/ResultsObserver.h"
#include "server/replay/RaceCase.h"
#include "server/replay/RaceReplayStore.h"
#include "server/replay/ReplayModule.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseView.h"
#include "server/views/TheMatrix.h"
#include "server/views/ViewGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 10 * 3600 * kSecond;
constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit = 2561;
constexpr uint32_t kPitIn = 1281;
constexpr uint32_t kPitFinish = 1025;
constexpr uint32_t kPitOut = 1537;

RaceCase MakeRace() {
    RaceCase race;
    race.name = "lap-views-bench";
    race.track.length = 1000;
    race.track.timelines = {{kFinish, "Finish", "", 0x02, 0, 0},
                            {kSplit, "Split", "", 0x00, 1, 0},
                            {kPitIn, "Pit in", "", 0x04 | 0x08 | 0x80, 2, 0},
                            {kPitFinish, "Pit finish", "", 0x04 | 0x02, 3, 0},
                            {kPitOut, "Pit out", "", 0x04 | 0x10, 4, 0}};
    race.track.sections = {{1, "Sector 1", kFinish, kSplit, 0x10, 500, {}, 0},
                           {2, "Sector 2", kSplit, kFinish, 0x00, 500, {}, 1},
                           {3, "Pit lane", kPitIn, kPitOut, 0x08, 0, {}, 2}};
    race.transponderUsage = 2;
    for (int car = 0; car < kCars; ++car) {
        RaceCaseCompetitor competitor;
        competitor.id = static_cast<uint32_t>(car + 1);
        competitor.number = std::to_string(car + 1);
        competitor.lastName = "Team " + std::to_string(car + 1);
        competitor.className = car % 2 == 0 ? "A" : "B";
        competitor.transponders = {static_cast<uint32_t>(1000 + car),
                                   static_cast<uint32_t>(2000 + car)};
        competitor.drivers = {"First driver", "Second driver"};
        race.competitors.push_back(competitor);
    }
    RaceCasePassing green;
    green.id = 1;
    green.kind = RaceCasePassing::kFlag;
    green.time = kStart;
    green.arrival = kStart;
    green.flag = 1;
    race.passings.push_back(green);
    uint32_t id = 2;
    const auto add = [&](int64_t time, uint32_t timeline, int car, int lap) {
        RaceCasePassing passing;
        passing.id = id++;
        passing.time = time;
        passing.arrival = time;
        passing.timeline = timeline;
        // The second driver takes over at half distance.
        passing.transponder = static_cast<uint32_t>((lap < kLaps / 2 ? 1000 : 2000) + car);
        race.passings.push_back(passing);
    };
    // Lap by lap, the cars in a stream a fifth of a second apart; each lap 60 to 61 s.
    std::vector<int64_t> line(kCars);
    for (int car = 0; car < kCars; ++car) {
        line[static_cast<size_t>(car)] = kStart + 5 * kSecond + car * 200'000;
    }
    for (int car = 0; car < kCars; ++car) {
        add(line[static_cast<size_t>(car)], kFinish, car, 0);
    }
    for (int lap = 1; lap <= kLaps; ++lap) {
        for (int car = 0; car < kCars; ++car) {
            int64_t& at = line[static_cast<size_t>(car)];
            const int64_t lapTime = 60 * kSecond + ((car * 7 + lap * 13) % 1000) * 1000;
            if (lap % 50 == 0) {
                // Through the pit lane, whose own line closes the lap.
                add(at + lapTime - 8 * kSecond, kPitIn, car, lap);
                at += lapTime - 4 * kSecond;
                add(at, kPitFinish, car, lap);
                add(at + 16 * kSecond, kPitOut, car, lap);
            } else {
                add(at + lapTime / 2, kSplit, car, lap);
                at += lapTime;
                add(at, kFinish, car, lap);
            }
        }
    }
    std::vector<RaceCasePassing> passings = race.passings.ToVector();
    std::stable_sort(passings.begin(), passings.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    for (auto& passing : passings) {
        passing.arrival = passing.time;
    }
    race.passings = passings;
    race.clockStart = kStart - kSecond;
    race.clockEnd = race.passings.back().time + 10 * kSecond;
    return race;
}

// Listens to the table and does nothing: the table calculates only while someone listens.
class Listener : public CResultsObserver {};

class Race {
public:
    Race() : m_race(MakeRace()), m_store(m_race), m_table(&m_module, &m_store) {
        m_rules.SetDefaults();
        m_table.SetRuleTable(&m_rules);
        m_store.Connect(m_table);
        m_table.SetTransponderUsageMode(2);
        for (size_t i = 0; i < m_race.passings.size(); ++i) {
            m_store.StorePassing(i, false);
        }
        m_listener.Attach(&m_table);
        Settle();
    }

    void Settle() {
        while (std::unique_ptr<CMessage> message = m_module.TakeSent()) {
            if (message->GetDestinationModule() == CRaceReplayStore::kDataManagerModule) {
                m_store.HandleRequest(*message);
            } else {
                m_sentBytes += message->GetLength();
            }
        }
    }

    // The lap and driver views of the run by name, each made with one subscriber.
    static const std::vector<const char*>& ViewNames() {
        static const std::vector<const char*> names = {
            "lgView_LapTimes",    "lgView_LapsOfComp", "lgView_LapsOfCompEx",
            "lgView_DebugLap",    "lgView_ResultsOfLap", "lgView_Lapchart",
            "lgView_LeaderInfo",  "lgView_PitInfo",    "lgView_TrackResult",
            "lgView_DriverCompetitors", "lgView_DriverResults"};
        return names;
    }

    // Every lap and driver view of the run, or only the one of the index in ViewNames.
    void SubscribeViews(int only = -1) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", m_race.run.id);
        CParameters leadLap = parameters;
        leadLap.SetInt("LeadLap", kLaps / 2);
        for (size_t index = 0; index < ViewNames().size(); ++index) {
            if (only < 0 || static_cast<size_t>(only) == index) {
                Add(ViewNames()[index], index == 4 ? leadLap : parameters);
            }
        }
        Settle();
    }

    void Recalculate() {
        m_table.Recalculate(true);
        Settle();
    }

    // Moves the split passing of the car in the middle of the field at half distance by a
    // millisecond, or back.
    void MoveOneSplit() {
        if (m_split == SIZE_MAX) {
            for (size_t index = m_race.passings.size() / 2; index < m_race.passings.size();
                 ++index) {
                if (m_race.passings[index].timeline == kSplit) {
                    m_split = index;
                    break;
                }
            }
        }
        RaceCaseChange change;
        change.kind = RaceCaseChange::Kind::Passing;
        change.keys = {"time"};
        change.passing = m_race.passings[m_split];
        m_moved = !m_moved;
        change.passing.time += m_moved ? 1000 : 0;
        m_store.ApplyChange(change);
        Settle();
    }

    // The size of the lap-time table's whole row set.
    uint32_t LapTimesBytes() const {
        const CBaseView& view = *m_views.front();
        return view.MakeUpdateMessage(CBaseView::kKindAll, view.GetRowOrder(), nullptr)
            ->GetLength();
    }
    size_t LapTimesRows() const { return m_views.front()->GetRowCount(); }

private:
    void Add(const char* name, const CParameters& parameters) {
        std::unique_ptr<CBaseView> view = m_registry.at(name)(&m_module, &m_store);
        view->Initialize(parameters, name);
        CMessage request(0x8021, 5, 0, 0);
        request.SetSource(0x20, 1, 0xC11E47);
        view->AddSubscriber(request, static_cast<uint32_t>(m_views.size() + 1));
        m_views.push_back(std::move(view));
    }

    RaceCase m_race;
    CReplayModule m_module;
    CRaceReplayStore m_store;
    CTheMatrix m_rules;
    CResultTable m_table;
    Listener m_listener;
    const CViewGenerator::Registry m_registry = CViewGenerator::MakeRegistry(nullptr);
    std::vector<std::unique_ptr<CBaseView>> m_views;
    uint64_t m_sentBytes = 0;
    size_t m_split = SIZE_MAX;
    bool m_moved = false;
};

void BM_FullRecalculationAlone(benchmark::State& state) {
    Race race;
    for (auto _ : state) {
        race.Recalculate();
    }
}

void BM_FullRecalculationWithEveryLapView(benchmark::State& state) {
    Race race;
    race.SubscribeViews();
    for (auto _ : state) {
        race.Recalculate();
    }
    state.counters["lapTimesBytes"] = race.LapTimesBytes();
    state.counters["lapTimesRows"] = static_cast<double>(race.LapTimesRows());
}

// The recalculation with one view at a time: where the views' share goes.
void BM_FullRecalculationWithOneLapView(benchmark::State& state) {
    Race race;
    race.SubscribeViews(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        race.Recalculate();
    }
    state.SetLabel(Race::ViewNames()[static_cast<size_t>(state.range(0))]);
}

void BM_OneCarChangedAlone(benchmark::State& state) {
    Race race;
    for (auto _ : state) {
        race.MoveOneSplit();
        race.Recalculate();
    }
}

void BM_OneCarChangedWithEveryLapView(benchmark::State& state) {
    Race race;
    race.SubscribeViews();
    for (auto _ : state) {
        race.MoveOneSplit();
        race.Recalculate();
    }
}

}  // namespace

BENCHMARK(BM_FullRecalculationAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRecalculationWithEveryLapView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRecalculationWithOneLapView)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCarChangedAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCarChangedWithEveryLapView)->Unit(benchmark::kMillisecond);
