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
// At the end a competitor is renumbered and renamed and the server's time decimals change, each
// followed by a recalculation: cells that show them change while the laps stay as they were.
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/replay/RaceCase.h"
#include "server/replay/ReplayModule.h"
#include "server/views/BaseView.h"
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
        RaceRun run(racerun::ReadCase(path), {});
        // The server's own views, outside the generator: one kept from the start, and one made
        // afresh at every check.
        const CViewGenerator::Registry registry = CViewGenerator::MakeRegistry(nullptr);
        CReplayModule owner;
        const auto make = [&](const FollowedView& view) {
            std::unique_ptr<CBaseView> made = registry.at(view.name)(&owner, &run.Store());
            CParameters parameters = ParametersOf(view);
            parameters.SetUInt("UniqueID", run.Case().run.id);
            made->Initialize(parameters, view.name);
            return made;
        };
        std::vector<std::unique_ptr<CBaseView>> kept;
        std::vector<CVxView*> followed;
        for (const FollowedView& view : kViews) {
            kept.push_back(make(view));
            followed.push_back(run.Subscribe(view.name, ParametersOf(view)));
            ASSERT_NE(followed.back(), nullptr) << view.name;
        }
        uint32_t process = 1000;
        const auto check = [&](const std::string& step) {
            for (size_t v = 0; v < std::size(kViews); ++v) {
                const std::unique_ptr<CBaseView> rebuilt = make(kViews[v]);
                EXPECT_EQ(kept[v]->GetRowCount(), rebuilt->GetRowCount())
                    << kViews[v].name << " after " << step;
                EXPECT_TRUE(WholeSet(*kept[v]) == WholeSet(*rebuilt))
                    << kViews[v].name << " after " << step;
                rowsCompared[v] += rebuilt->GetRowCount();
            }
            while (owner.TakeSent() != nullptr) {
            }
            ViewLoopback::Client& fresh = run.Loopback().AddClient(0x20, ++process, 0xF2E54);
            CountingObserver observer;
            for (size_t v = 0; v < std::size(kViews); ++v) {
                CParameters parameters = ParametersOf(kViews[v]);
                parameters.SetUInt("UniqueID", run.Case().run.id);
                const CVxView* view = fresh.Subscribe(kViews[v].name, parameters, &observer);
                ASSERT_NE(view, nullptr) << kViews[v].name;
                EXPECT_EQ(line_race::Snapshot(*followed[v]), line_race::Snapshot(*view))
                    << kViews[v].name << " after " << step;
            }
            run.Loopback().Disconnect(0x20, process, 0xF2E54);
        };

        check("subscribing");
        const RaceCase& raceCase = run.Case();
        for (size_t i = 0; i < raceCase.passings.size(); ++i) {
            const int64_t arrival = raceCase.passings.Arrival(i);
            if (i + 1 < raceCase.passings.size() && raceCase.passings.Arrival(i + 1) == arrival) {
                continue;
            }
            run.PlayUntil(arrival + 1);
            run.Recalculate();
            check("the passings arrived at " + std::to_string(arrival));
        }
        run.PlayUntil(raceCase.clockEnd);
        run.Recalculate();
        check("the end of the race");
        // What a recalculation does not change but the cells show: a view that kept a row's
        // cells for unchanged laps must still write them again for these.
        if (!raceCase.competitors.empty()) {
            if (CBaseCompetitor* competitor = run.TableCompetitor(raceCase.competitors[0].id)) {
                competitor->SetNumber(competitor->GetNumber() + "0");
                competitor->SetLastName(competitor->GetLastName() + " Renamed");
                run.Recalculate();
                check("a competitor renumbered and renamed");
            }
        }
        // A view takes its section decimals from the server's default when it is made, so a
        // fresh view of a track with sections differs from a kept one there whatever it keeps.
        if (raceCase.track.sections.empty()) {
            SetDefaultTimeDecimals(2);
            run.Recalculate();
            check("the server's time decimals changed");
            SetDefaultTimeDecimals(3);
        }
    }
    for (size_t v = 0; v < std::size(kViews); ++v) {
        EXPECT_GT(rowsCompared[v], 0u) << kViews[v].name;
    }
}

}  // namespace
