// The lap and driver views followed through every race case of the result engine's corpus and
// the views' own cases. They show a snapshot of the run, made again at each full recalculation;
// so every step is an arrival of passings followed by a full recalculation, as a late passing
// brings one. After each step and at the end of the race:
// - a view made at the start and kept up to date by the table's notices sends, as its whole row
//   set, the same bytes as a view of the same name made afresh over the table at that moment (a
//   full rebuild): a view that leaves a row or a cell stale, or refills less than a
//   recalculation changed, fails here with the case, the step and the view;
// - a client that has followed every update holds what a client subscribing afresh is given
//   (every row, every cell's value, attribute and text).
// At the end a competitor is renumbered and renamed, a driver renamed and the server's time
// decimals change, each followed by a recalculation: cells that show them change while the laps
// stay as they were.
// The cases with an operator's changes are played again with each change at its time.
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/replay/RaceCase.h"
#include "server/replay/RaceReplayStore.h"
#include "server/replay/ReplayModule.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseView.h"
#include "server/views/LaptimesView.h"
#include "server/views/ViewGenerator.h"
#include "tests/server/views/LineRace.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/TestViews.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FollowedView {
    const char* name;
    int64_t leadLap;  // 0: no "LeadLap" parameter
};

const FollowedView kViews[] = {
    {"lgView_LapTimes", 0},          {"lgView_LapsOfComp", 0},    {"lgView_LapsOfCompEx", 0},
    {"lgView_DebugLap", 0},          {"lgView_ResultsOfLap", 2},  {"lgView_Lapchart", 0},
    {"lgView_LeaderInfo", 0},        {"lgView_PitInfo", 0},       {"lgView_TrackResult", 0},
    {"lgView_DriverCompetitors", 0}, {"lgView_DriverResults", 0},
};

CParameters ParametersOf(const FollowedView& view) {
    CParameters parameters;
    if (view.leadLap > 0) {
        parameters.SetInt("LeadLap", view.leadLap);
    }
    return parameters;
}

// Every case of the two folders, by path without its ".case.json" ending, in name order.
std::vector<std::string> CasePaths() {
    std::vector<std::string> paths;
    for (const char* location : {"TRAMOX_RACE_CASES", "TRAMOX_VIEW_RACE_CASES"}) {
        for (const auto& entry : std::filesystem::directory_iterator(TestLocation(location))) {
            const std::string path = entry.path().string();
            constexpr std::string_view kEnding = ".case.json";
            if (path.size() > kEnding.size() && path.ends_with(kEnding)) {
                paths.push_back(path.substr(0, path.size() - kEnding.size()));
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The bytes of the view's whole row set as it sends it (the subscriber's handle left 0).
std::vector<uint8_t> WholeSet(const CBaseView& view) {
    const std::unique_ptr<CMessage> message =
        view.MakeUpdateMessage(CBaseView::kKindAll, view.GetRowOrder(), nullptr);
    return std::vector<uint8_t>(message->GetData(), message->GetData() + message->GetLength());
}

// One race case played with every followed view kept from the start, checked against views
// made afresh and against a client that followed every update.
class MirroredRun {
public:
    MirroredRun(const std::string& path, std::vector<size_t>& rowsCompared)
        : m_run(racerun::ReadCase(path), {}), m_rowsCompared(rowsCompared) {
        for (const FollowedView& view : kViews) {
            m_kept.push_back(Make(view));
            m_followed.push_back(m_run.Subscribe(view.name, ParametersOf(view)));
            EXPECT_NE(m_followed.back(), nullptr) << view.name;
        }
    }

    RaceRun& Run() { return m_run; }
    bool Subscribed() const {
        return std::find(m_followed.begin(), m_followed.end(), nullptr) == m_followed.end();
    }

    void Check(const std::string& step) {
        for (size_t v = 0; v < std::size(kViews); ++v) {
            const std::unique_ptr<CBaseView> rebuilt = Make(kViews[v]);
            EXPECT_EQ(m_kept[v]->GetRowCount(), rebuilt->GetRowCount())
                << kViews[v].name << " after " << step;
            EXPECT_TRUE(WholeSet(*m_kept[v]) == WholeSet(*rebuilt))
                << kViews[v].name << " after " << step;
            m_rowsCompared[v] += rebuilt->GetRowCount();
        }
        while (m_owner.TakeSent() != nullptr) {
        }
        ViewLoopback::Client& fresh = m_run.Loopback().AddClient(0x20, ++m_process, 0xF2E54);
        CountingObserver observer;
        for (size_t v = 0; v < std::size(kViews); ++v) {
            CParameters parameters = ParametersOf(kViews[v]);
            parameters.SetUInt("UniqueID", m_run.Case().run.id);
            const CVxView* view = fresh.Subscribe(kViews[v].name, parameters, &observer);
            ASSERT_NE(view, nullptr) << kViews[v].name;
            EXPECT_EQ(line_race::Snapshot(*m_followed[v]), line_race::Snapshot(*view))
                << kViews[v].name << " after " << step;
        }
        m_run.Loopback().Disconnect(0x20, m_process, 0xF2E54);
    }

private:
    // The server's own views, outside the generator: one kept from the start, and one made
    // afresh at every check.
    std::unique_ptr<CBaseView> Make(const FollowedView& view) {
        std::unique_ptr<CBaseView> made = m_registry.at(view.name)(&m_owner, &m_run.Store());
        CParameters parameters = ParametersOf(view);
        parameters.SetUInt("UniqueID", m_run.Case().run.id);
        made->Initialize(parameters, view.name);
        return made;
    }

    RaceRun m_run;
    std::vector<size_t>& m_rowsCompared;
    const CViewGenerator::Registry m_registry = CViewGenerator::MakeRegistry(nullptr);
    CReplayModule m_owner;
    std::vector<std::unique_ptr<CBaseView>> m_kept;
    std::vector<CVxView*> m_followed;
    uint32_t m_process = 1000;
};

// An operator's change as the replay applies it: records through the store, a lap row edited
// by hand through the table.
void ApplyChange(RaceRun& run, const RaceCaseChange& change) {
    switch (change.kind) {
        case RaceCaseChange::Kind::Passing:
        case RaceCaseChange::Kind::Competitor:
        case RaceCaseChange::Kind::Run:
            run.Store().ApplyChange(change);
            break;
        case RaceCaseChange::Kind::LapEdit: {
            run.Table().ApplyLapRowEdit(*CReplayModule::LapEditMessage(change.lapEdit));
            break;
        }
        case RaceCaseChange::Kind::Recalculate:
            break;
        case RaceCaseChange::Kind::Reload:
            run.Store().ReloadPassings();
            break;
    }
    run.Settle();
}

class LapViewsMirrorTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(3); }
    void TearDown() override { SetDefaultTimeDecimals(3); }
};

TEST_F(LapViewsMirrorTest, EveryKeptViewEqualsAFullRebuildAfterEveryStepOfEveryCase) {
    const std::vector<std::string> paths = CasePaths();
    ASSERT_GE(paths.size(), 40u);
    // The rows each view was compared on over all cases: a view that never had a row would
    // pass every comparison and prove nothing.
    std::vector<size_t> rowsCompared(std::size(kViews), 0);
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        SCOPED_TRACE(name);
        MirroredRun mirrored(path, rowsCompared);
        ASSERT_TRUE(mirrored.Subscribed());
        RaceRun& run = mirrored.Run();
        mirrored.Check("subscribing");
        const RaceCase& raceCase = run.Case();
        for (size_t i = 0; i < raceCase.passings.size(); ++i) {
            const int64_t arrival = raceCase.passings.Arrival(i);
            if (i + 1 < raceCase.passings.size() && raceCase.passings.Arrival(i + 1) == arrival) {
                continue;
            }
            run.PlayUntil(arrival + 1);
            run.Recalculate();
            mirrored.Check("the passings arrived at " + std::to_string(arrival));
        }
        run.PlayUntil(raceCase.clockEnd);
        run.Recalculate();
        mirrored.Check("the end of the race");
        // What a recalculation does not change but the cells show: a view that kept a row's
        // cells for unchanged laps must still write them again for these.
        if (!raceCase.competitors.empty()) {
            if (CBaseCompetitor* competitor = run.TableCompetitor(raceCase.competitors[0].id)) {
                competitor->SetNumber(competitor->GetNumber() + "0");
                competitor->SetLastName(competitor->GetLastName() + " Renamed");
                run.Recalculate();
                mirrored.Check("a competitor renumbered and renamed");
            }
        }
        // A driver's name shows in the headings of the driver's laps.
        const auto withDrivers =
            std::find_if(raceCase.competitors.begin(), raceCase.competitors.end(),
                         [](const RaceCaseCompetitor& c) { return !c.drivers.empty(); });
        if (withDrivers != raceCase.competitors.end()) {
            if (CBaseCompetitor* competitor = run.TableCompetitor(withDrivers->id)) {
                competitor->SetDriverAt(0, competitor->GetDriverName(0) + " Renamed");
                run.Recalculate();
                mirrored.Check("a driver renamed");
            }
        }
        // A view takes its section decimals from the server's default when it is made, so a
        // fresh view of a track with sections differs from a kept one there whatever it keeps.
        if (raceCase.track.sections.empty()) {
            SetDefaultTimeDecimals(2);
            run.Recalculate();
            mirrored.Check("the server's time decimals changed");
            SetDefaultTimeDecimals(3);
        }
    }
    for (size_t v = 0; v < std::size(kViews); ++v) {
        EXPECT_GT(rowsCompared[v], 0u) << kViews[v].name;
    }
}

// The cases with an operator's changes, each change applied at its time of day between the
// arrivals of passings and followed by a recalculation: a corrected or deleted passing, a
// competitor's class, name or number changed, a flag set by hand, the run's passings taken
// again. Most competitors' laps stay as they were at each change, so views that keep the rows
// of unchanged competitors must find the one that changed.
TEST_F(LapViewsMirrorTest, EveryKeptViewEqualsAFullRebuildAfterEveryOperatorChange) {
    std::vector<size_t> rowsCompared(std::size(kViews), 0);
    size_t changesApplied = 0;
    for (const std::string& path : CasePaths()) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (racerun::ReadCase(path).changes.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        MirroredRun mirrored(path, rowsCompared);
        ASSERT_TRUE(mirrored.Subscribed());
        RaceRun& run = mirrored.Run();
        const RaceCase& raceCase = run.Case();
        std::vector<const RaceCaseChange*> changes;
        for (const RaceCaseChange& change : raceCase.changes) {
            changes.push_back(&change);
        }
        std::stable_sort(
            changes.begin(), changes.end(),
            [](const RaceCaseChange* a, const RaceCaseChange* b) { return a->at < b->at; });
        size_t next = 0;
        const auto applyUntil = [&](int64_t end) {
            while (next < changes.size() && changes[next]->at < end) {
                const RaceCaseChange& change = *changes[next++];
                run.PlayUntil(change.at);
                ApplyChange(run, change);
                run.Recalculate();
                ++changesApplied;
                mirrored.Check("the change at " + std::to_string(change.at));
            }
        };
        for (size_t i = 0; i < raceCase.passings.size(); ++i) {
            const int64_t arrival = raceCase.passings.Arrival(i);
            if (i + 1 < raceCase.passings.size() && raceCase.passings.Arrival(i + 1) == arrival) {
                continue;
            }
            applyUntil(arrival + 1);
            run.PlayUntil(arrival + 1);
            run.Recalculate();
            mirrored.Check("the passings arrived at " + std::to_string(arrival));
        }
        applyUntil(raceCase.clockEnd + 1);
        run.PlayUntil(raceCase.clockEnd);
        run.Recalculate();
        mirrored.Check("the end of the race");
    }
    EXPECT_GE(changesApplied, 9u);
    // The views that keep the rows of unchanged competitors had rows to keep.
    for (const char* name :
         {"lgView_LapTimes", "lgView_LapsOfComp", "lgView_LapsOfCompEx", "lgView_DebugLap"}) {
        const auto view =
            std::find_if(std::begin(kViews), std::end(kViews),
                         [&](const FollowedView& v) { return v.name == std::string_view(name); });
        ASSERT_NE(view, std::end(kViews));
        EXPECT_GT(rowsCompared[static_cast<size_t>(view - std::begin(kViews))], 0u) << name;
    }
}

// The lap-time view with the whole-set writer its notices use in reach.
class WholeSetLaptimesView : public CLaptimesView {
public:
    using CLaptimesView::CLaptimesView;
    using CLaptimesView::MakeWholeSetMessage;
};

// A view sends its whole set with the room its last set took: less room, more, or none (then
// counted) must give the same bytes as the set made with its size counted.
TEST_F(LapViewsMirrorTest, AWholeSetHasTheSameBytesWhateverRoomItIsGivenAtFirst) {
    const std::vector<std::string> paths = CasePaths();
    const auto path = std::find_if(paths.begin(), paths.end(), [](const std::string& p) {
        return p.ends_with("lap-views-late-splits");
    });
    ASSERT_NE(path, paths.end());
    RaceRun run(racerun::ReadCase(*path), {});
    // The table calculates while it is watched.
    ASSERT_NE(run.Subscribe("lgView_LapTimes", CParameters()), nullptr);
    run.PlayUntil(run.Case().clockEnd);
    run.Recalculate();
    CReplayModule owner;
    WholeSetLaptimesView view(&owner, &run.Store());
    CParameters parameters;
    parameters.SetUInt("UniqueID", run.Case().run.id);
    view.Initialize(parameters, "lgView_LapTimes");
    ASSERT_GE(view.GetRowCount(), 10u);
    const std::vector<uint8_t> counted = WholeSet(view);
    const size_t exact = counted.size();
    for (const size_t room :
         {size_t{0}, size_t{1}, exact / 2, exact - 1, exact, exact + 1, exact * 2}) {
        const std::unique_ptr<CMessage> message = view.MakeWholeSetMessage(room);
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(std::vector<uint8_t>(message->GetData(),
                                         message->GetData() + message->GetLength()) == counted)
            << "room " << room;
    }
}

}  // namespace
