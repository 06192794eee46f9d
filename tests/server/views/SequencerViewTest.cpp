// The sequencer on a real result table: the state of each timeline of the track in a
// competitor's current lap, read from a client's mirror.
#include "server/views/SequencerView.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "tests/server/views/LineRace.h"
#include "tests/server/views/RaceRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using line_race::Passing;
using racerun::At;
using racerun::Cell;
using racerun::RowIds;

constexpr uint32_t kFinish = 257;
constexpr uint32_t kSplit1 = 258;
constexpr uint32_t kSplit2 = 259;

// A three-timeline track without pit lane: finish (order 0), split 1 and split 2.
RaceCase ThreeTimelineCase() {
    RaceCase raceCase = line_race::MakeCase(0);
    RaceCaseTimeline finish = raceCase.track.timelines.front();
    RaceCaseTimeline split1;
    split1.id = kSplit1;
    split1.name = "Split 1";
    split1.shortName = "S1";
    split1.order = 1;
    RaceCaseTimeline split2 = split1;
    split2.id = kSplit2;
    split2.name = "Split 2";
    split2.shortName = "S2";
    split2.order = 2;
    finish.shortName = "FL";
    raceCase.track.timelines = {finish, split1, split2};
    raceCase.track.sections.clear();
    return raceCase;
}

std::vector<uint32_t> States(const CVxView& view, int32_t rowId) {
    std::vector<uint32_t> states;
    const CVxViewRow* row = view.FindRow(rowId);
    if (row == nullptr) {
        return states;
    }
    for (const char* key : {"Timeline0", "Timeline1", "Timeline2"}) {
        states.push_back(Cell(view, *row, key)->GetDWord());
    }
    return states;
}

TEST(SequencerViewTest, TheStatesOfATimelineCrossedSkippedAndANewLapOfTheTrack) {
    RaceRun run(ThreeTimelineCase());
    CVxView* view = run.Subscribe("lgView_Sequencer", CParameters());
    ASSERT_NE(view, nullptr);
    // One timeline column per timeline of the track, titled by its short name.
    ASSERT_EQ(view->FindColumnIndex("Timeline2"), view->FindColumnIndex("lgHeader_Class") + 3);
    EXPECT_EQ(view->GetColumn(view->FindColumnIndex("Timeline1"))->GetCaption(), "S1");

    struct Step {
        uint32_t timeline;
        std::vector<uint32_t> states;
    };
    // 0 and 1 crossed; then 2 without 1 of the next lap; then 0 again starts a lap of the track.
    const Step steps[] = {{kFinish, {1, 0, 0}}, {kSplit1, {1, 1, 0}}, {kSplit2, {1, 1, 1}},
                          {kFinish, {1, 0, 0}}, {kSplit2, {1, 2, 1}}, {kFinish, {1, 0, 0}}};
    uint32_t id = 10;
    int64_t time = At(10, 0, 10);
    for (const Step& step : steps) {
        run.Store().StorePassing(Passing(id++, time, 101, step.timeline), true);
        run.Settle();
        EXPECT_EQ(States(*view, 1), step.states) << "passing " << id - 1;
        time += 20'000'000;
    }
}

TEST(SequencerViewTest, RowsInPositionOrderTheStatusMarkerAndAHiddenCompetitorRemoved) {
    RaceRun run(line_race::MakeCase(6));
    CVxView* view = run.Subscribe("lgView_Sequencer", CParameters());
    run.PlayUntil(line_race::CrossingTime(5) + 1);
    // The hidden kart 4 has no row; the others come in position order.
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3}));
    auto* server = static_cast<CSequencerView*>(run.Loopback().Generator().GetView(0));
    ASSERT_NE(server, nullptr);
    std::vector<uint32_t> order;
    for (const CBaseViewRow* row : server->GetRowOrder()) {
        order.push_back(row->GetRowId());
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Cell(*view, *view->FindRow(2), "lgHeader_Pos")->GetDWord(), 2u);
    EXPECT_EQ(view->FindRow(2)->GetTag(), 2u);

    // Did not start: marker 8 whatever the state marker says.
    run.TableCompetitor(2)->SetStatus(6);
    run.Store().StorePassing(Passing(40, line_race::CrossingTime(6), 102), true);
    run.Settle();
    EXPECT_EQ(Cell(*view, *view->FindRow(2), "lgHeader_Marker")->GetDWord(), 8u);

    // Made hidden: gone at the next modification, as a removal.
    run.TableCompetitor(3)->SetHidden(1);
    run.Observer().m_kinds.clear();
    run.Store().StorePassing(Passing(50, line_race::CrossingTime(7), 103), true);
    run.Settle();
    EXPECT_EQ(view->FindRow(3), nullptr);
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kRowsRemoved);
}

}  // namespace
