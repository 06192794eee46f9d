// The incremental views of a run, followed through a whole race: after every step a client
// that has followed every update holds what a client subscribing afresh is given. A view that
// sends part of its rows as a whole set, or forgets to send a change, fails here.
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "tests/server/views/LineRace.h"
#include "tests/server/views/RaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using line_race::CrossingTime;
using line_race::Passing;
using line_race::Snapshot;

const char* const kViews[] = {"lgView_AtTheLine", "lgView_UnrelatedTx", "lgView_Sequencer",
                              "lgView_Results"};

class LiveViewsMirrorTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(4); }
    void TearDown() override { SetDefaultTimeDecimals(3); }
};

TEST_F(LiveViewsMirrorTest, EveryMirrorEqualsAFreshSubscriptionAfterEveryStep) {
    constexpr int kCrossings = 40;
    RaceCase raceCase = line_race::MakeCase(kCrossings);
    // A transponder nobody owns, seen twice; a late passing of kart 2 that forces a full
    // recalculation.
    raceCase.passings.push_back(Passing(100, CrossingTime(kCrossings), 999));
    raceCase.passings.push_back(Passing(101, CrossingTime(kCrossings + 1), 999));
    RaceCasePassing late = Passing(102, CrossingTime(kCrossings) - 7'000'000, 102);
    late.arrival = CrossingTime(kCrossings + 2);
    raceCase.passings.push_back(late);
    raceCase.clockEnd = CrossingTime(kCrossings + 6);
    RaceRun run(raceCase);

    std::vector<CVxView*> followed;
    for (const char* name : kViews) {
        followed.push_back(run.Subscribe(name, CParameters()));
        ASSERT_NE(followed.back(), nullptr) << name;
    }
    std::vector<std::unique_ptr<CountingObserver>> observers;
    size_t checks = 0;
    const auto check = [&](const std::string& step) {
        ViewLoopback::Client& fresh = run.Loopback().AddClient();
        for (size_t v = 0; v < std::size(kViews); ++v) {
            CParameters parameters;
            parameters.SetUInt("UniqueID", raceCase.run.id);
            observers.push_back(std::make_unique<CountingObserver>());
            CVxView* view = fresh.Subscribe(kViews[v], parameters, observers.back().get());
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(Snapshot(*followed[v]), Snapshot(*view)) << kViews[v] << " after " << step;
        }
        ++checks;
    };

    check("subscribing");
    for (int crossing = 0; crossing < kCrossings + 3; ++crossing) {
        if (crossing == 20) {
            // Kart 3 made hidden in the middle of the race.
            run.TableCompetitor(3)->SetHidden(1);
        }
        run.PlayUntil(CrossingTime(crossing) + 1);
        check("crossing " + std::to_string(crossing));
    }
    // The late passing's recalculation comes a few ticks later.
    run.Observer().m_kinds.clear();
    run.PlayUntil(CrossingTime(kCrossings + 5));
    check("the full recalculation");
    EXPECT_NE(std::count(run.Observer().m_kinds.begin(), run.Observer().m_kinds.end(),
                         CVxViewObserver::kAllRows),
              0);
    // The rebuilt window has lost the hidden kart's crossings; the stray transponder stays.
    EXPECT_GT(followed[0]->GetRowCount(), 15u);
    for (const CVxViewRow* row : followed[0]->GetVisibleRows()) {
        EXPECT_NE(racerun::CellText(*followed[0], *row, "lgHeader_No"), "3");
    }
    EXPECT_NE(followed[1]->FindRow(999), nullptr);
    EXPECT_EQ(checks, static_cast<size_t>(kCrossings + 5));
}

}  // namespace
