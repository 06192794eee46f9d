// The result views on a real result table: a race case played through the replay's data manager
// stand-in, the view subscribed through the loopback, and the client's mirror read as a
// scoreboard reads it.
#include "server/views/ResultView.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/replay/RaceReplayStore.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace racerun;

// The pit-lane case with two more competitors: 3 did not start (class B) and 4 hidden (class B).
RaceCase PitCase() {
    RaceCase raceCase = ReadCase("pit-lane-best-in-pit-on");
    raceCase.competitors[0].className = "A";
    raceCase.competitors[1].className = "A";
    RaceCaseCompetitor dns;
    dns.id = 3;
    dns.number = "33";
    dns.className = "B";
    dns.transponders = {333};
    dns.status = 6;
    dns.lastName = "Nostart";
    raceCase.competitors.push_back(dns);
    RaceCaseCompetitor hidden = dns;
    hidden.id = 4;
    hidden.number = "44";
    hidden.transponders = {444};
    hidden.status = 0;
    hidden.lastName = "Hidden";
    raceCase.competitors.push_back(hidden);
    return raceCase;
}

class ResultViewTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(4); }
    void TearDown() override { SetDefaultTimeDecimals(3); }
};

TEST_F(ResultViewTest, TheColumnKeysInOrder) {
    RaceRun run(PitCase());
    CVxView* view = run.Subscribe("lgView_Results", CParameters());
    ASSERT_NE(view, nullptr);
    std::vector<std::string> keys;
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        keys.push_back(view->GetColumn(i)->GetKey());
    }
    // Feeds and consoles find their columns by these keys.
    const std::vector<std::string> expected = {
        "lgHeader_Pos", "lgHeader_PosInClass", "lgHeader_Marker",
        // competitor group, extended
        "lgHeader_No", "lgHeader_First_Name", "lgHeader_Last_Name", "lgHeader_Name",
        "lgHeader_Class", "lgHeader_Points", "lgHeader_Comment", "lgHeader_Start_Pos",
        "lgHeader_Starting_Grid_Comment", "lgHeader_IsHidden", "lgHeader_Status",
        "lgHeader_MinimumLaptime", "lgHeader_Car_RegNumber", "lgHeader_Driver_RegNumber",
        "lgHeader_Car_Transponders", "lgHeader_Label", "lgHeader_Main_Transponder",
        // lap times
        "lgHeader_BestTm", "lgHeader_BestSpd", "lgHeader_In_Lap", "lgHeader_BestTOD",
        "lgHeader_2nd_Best", "lgHeader_2nd_Spd", "lgHeader_2nd_Lap",
        // laps
        "lgHeader_LastTm", "lgHeader_LastSpd", "lgHeader_Laps", "lgHeader_2ndLastTm",
        "lgHeader_3thLastTm", "lgHeader_AvgTm", "lgHeader_Pace",
        // results
        "lgHeader_TotalTm", "lgHeader_TotalDistance", "lgHeader_AvgSpeed", "lgHeader_Diff",
        "lgHeader_Gap", "lgHeader_LastTmDiff", "lgHeader_TimeOfDay",
        "lgHeader_LastPassingTimeline", "lgHeader_LastPassingTime", "lgHeader_GapBehind",
        "lgHeader_NumberBehind", "lgHeader_PersBestDiff", "lgHeader_RMFlags", "lgHeader_LapsLed",
        "lgHeader_HasPassings", "lgHeader_HasManuals", "lgHeader_HasPenalties",
        "lgHeader_IsFinished",
        // pit
        "lgHeader_NoPitsStops", "lgHeader_LastPitLap", "lgHeader_SincePit", "lgHeader_StintTime",
        "lgHeader_TotalStintTime",
        // sections: the case's one pit-time section, order 0, time only
        "lgHeader_Sec_0", "lgHeader_SecBest_0",
        "lgHeader_Finish_Correction"};
    EXPECT_EQ(keys, expected);
    // The finish correction joins the last group opened.
    const CVxColumn* last = view->GetColumn(view->GetColumnCount() - 1);
    const CVxColumn* bestSection = view->GetColumn(view->GetColumnCount() - 2);
    EXPECT_EQ(last->GetGroup(), bestSection->GetGroup());
}

TEST_F(ResultViewTest, ARaceThroughThePitLaneEndsAsTheCaseExpects) {
    RaceRun run(PitCase());
    CVxView* view = run.Subscribe("lgView_Results", CParameters());
    run.PlayUntil(At(10, 4, 30));

    // Kart 1 wins by 11 s, 4 laps each; the others have no laps; the hidden one has no row.
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3}));
    const CVxViewRow& winner = *view->FindRow(1);
    const CVxViewRow& second = *view->FindRow(2);
    EXPECT_EQ(Cell(*view, winner, "lgHeader_Pos")->GetDWord() & 0xFFFF, 1u);
    EXPECT_EQ(Cell(*view, second, "lgHeader_Pos")->GetDWord() & 0xFFFF, 2u);
    EXPECT_EQ(CellText(*view, winner, "lgHeader_Laps"), "4");
    EXPECT_EQ(CellText(*view, second, "lgHeader_Laps"), "4");
    EXPECT_EQ(Cell(*view, winner, "lgHeader_TotalTm")->GetInt64(), 244 * kSecond);
    EXPECT_EQ(Cell(*view, second, "lgHeader_TotalTm")->GetInt64(), 255 * kSecond);
    EXPECT_EQ(Cell(*view, second, "lgHeader_Diff")->GetInt64(), 11 * kSecond);
    EXPECT_EQ(CellText(*view, second, "lgHeader_Diff"), "11.0000");
    EXPECT_EQ(CellText(*view, winner, "lgHeader_NoPitsStops"), "1");
    EXPECT_EQ(CellText(*view, second, "lgHeader_NoPitsStops"), "");
    EXPECT_EQ(Cell(*view, winner, "lgHeader_BestTm")->GetInt64(), 58 * kSecond);

    // The mirror holds what the table holds, row for row.
    for (const CVxViewRow* row : view->GetVisibleRows()) {
        const CResultRow* result = run.Table().FindRow(static_cast<uint32_t>(row->GetId()));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(row->GetTag(), result->GetPosition(CResultRow::kOverall));
        EXPECT_EQ(Cell(*view, *row, "lgHeader_Laps")->GetInteger(),
                  static_cast<int32_t>(result->GetLaps()));
        EXPECT_EQ(Cell(*view, *row, "lgHeader_Gap")->GetInt64(),
                  result->GetDifferenceToAhead(CResultRow::kOverall));
    }

    // A full recalculation rebuilds the whole set: no stale and no missing row.
    const size_t before = run.Observer().m_kinds.size();
    run.Recalculate();
    ASSERT_GT(run.Observer().m_kinds.size(), before);
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Cell(*view, *view->FindRow(1), "lgHeader_TotalTm")->GetInt64(), 244 * kSecond);
}

TEST_F(ResultViewTest, TheEdgeCasesOfTheCells) {
    RaceRun run(PitCase());
    CParameters parameters;
    parameters.SetInt("SortType", 7);
    parameters.SetInt("SpeedDecimals", 7);
    CVxView* view = run.Subscribe("lgView_Results", parameters);
    auto* server = static_cast<CResultView*>(run.Loopback().Generator().GetView(0));
    ASSERT_NE(server, nullptr);
    // A sort type outside the four orders counts as absent: a race lists in race order.
    EXPECT_EQ(server->GetOrderKind(), CBaseResultView::kRaceOrder);
    // Out-of-range decimals give the default time decimals.
    EXPECT_EQ(server->GetDecimals(1), 4);

    run.PlayUntil(At(10, 2, 10));
    const std::string dns = CLanguages::CurrentText("lgLabel_DNS");
    const CVxViewRow* notStarted = view->FindRow(3);
    ASSERT_NE(notStarted, nullptr);
    EXPECT_EQ(CellText(*view, *notStarted, "lgHeader_Pos"), dns);
    EXPECT_EQ(CellText(*view, *notStarted, "lgHeader_PosInClass"), dns);
    EXPECT_EQ(Cell(*view, *notStarted, "lgHeader_Marker")->GetDWord(), 8u);
    EXPECT_EQ(CellText(*view, *notStarted, "lgHeader_Diff"), dns);

    // Kart 1 between pit entry and pit exit.
    const CVxViewRow* inPit = view->FindRow(1);
    ASSERT_NE(inPit, nullptr);
    EXPECT_EQ(CellText(*view, *inPit, "lgHeader_LastTm"),
              CLanguages::CurrentText("lgLabel_IN_PIT"));

    // Position cells: position in the low half, attribute 20 unless gaining while live.
    EXPECT_EQ(Cell(*view, *inPit, "lgHeader_Pos")->GetDWord() & 0xFFFF, 1u);
    EXPECT_EQ(Cell(*view, *view->FindRow(2), "lgHeader_Laps")->GetStyle(), 16u);

    // Past the pit exit, on its out lap.
    run.PlayUntil(At(10, 2, 25));
    const CVxViewRow* outLap = view->FindRow(1);
    ASSERT_NE(outLap, nullptr);
    EXPECT_EQ(Cell(*view, *outLap, "lgHeader_Marker")->GetDWord(), 12u);
    EXPECT_EQ(CellText(*view, *outLap, "lgHeader_LastTm"), CLanguages::CurrentText("lgLabel_OUT"));

    // Hidden competitors are in no row; the view with ShowHidden shows only them.
    EXPECT_EQ(view->FindRow(4), nullptr);
    CParameters hidden;
    hidden.SetInt("ShowHidden", 1);
    CVxView* hiddenView = run.Subscribe("lgView_Results", hidden);
    EXPECT_EQ(RowIds(*hiddenView), (std::vector<int32_t>{4}));
}

TEST_F(ResultViewTest, ACompetitorHiddenLeavesTheViewAndTheNextWholeSet) {
    RaceRun run(PitCase());
    CVxView* view = run.Subscribe("lgView_Results", CParameters());
    run.PlayUntil(At(10, 1, 30));
    ASSERT_NE(view->FindRow(2), nullptr);

    // Hidden in the table's copy, then a full recalculation: the whole set leaves it out and the
    // server's view holds no row of it either.
    run.TableCompetitor(2)->SetHidden(1);
    run.Recalculate();
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    EXPECT_EQ(view->FindRow(2), nullptr);
    auto* server = static_cast<CResultView*>(run.Loopback().Generator().GetView(0));
    EXPECT_EQ(server->FindRow(2), nullptr);

    // Kart 1 hidden while it races: the next batch of its passings takes the row out (kind 3).
    run.TableCompetitor(1)->SetHidden(1);
    run.Observer().m_kinds.clear();
    run.PlayUntil(At(10, 3, 0));
    EXPECT_EQ(view->FindRow(1), nullptr);
    EXPECT_EQ(server->FindRow(1), nullptr);
    EXPECT_NE(std::find(run.Observer().m_kinds.begin(), run.Observer().m_kinds.end(),
                        CVxViewObserver::kRowsRemoved),
              run.Observer().m_kinds.end());
}

TEST_F(ResultViewTest, ACompetitorTakenOutOfTheRunLeavesAndComesBackAsAnAddedRow) {
    RaceRun run(PitCase());
    CVxView* view = run.Subscribe("lgView_Results", CParameters());
    run.PlayUntil(At(10, 1, 30));
    ASSERT_NE(view->FindRow(2), nullptr);

    // The operator takes kart 2 out of the run: the change reaches the table as a modified
    // competitor, the view removes the row, and the recalculation that follows keeps it out.
    RaceCaseChange out;
    out.kind = RaceCaseChange::Kind::Competitor;
    out.keys = {"deleted"};
    out.competitor.id = 2;
    out.competitor.deleted = true;
    run.Observer().m_kinds.clear();
    run.Store().ApplyChange(out);
    run.Settle();
    run.PlayUntil(At(10, 1, 32));
    EXPECT_EQ(view->FindRow(2), nullptr);
    EXPECT_NE(std::find(run.Observer().m_kinds.begin(), run.Observer().m_kinds.end(),
                        CVxViewObserver::kRowsRemoved),
              run.Observer().m_kinds.end());
    run.Recalculate();
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    EXPECT_EQ(view->FindRow(2), nullptr);

    // Back in the run: an added row.
    out.competitor.deleted = false;
    run.Observer().m_kinds.clear();
    run.Store().ApplyChange(out);
    run.Settle();
    run.PlayUntil(At(10, 1, 34));
    EXPECT_NE(view->FindRow(2), nullptr);
    EXPECT_NE(std::find(run.Observer().m_kinds.begin(), run.Observer().m_kinds.end(),
                        CVxViewObserver::kRowsAdded),
              run.Observer().m_kinds.end());
}

// What the table tells its observers of results, in order.
class KindRecorder : public CResultsObserver {
public:
    void OnResultsChanged(int32_t code, CResultsSubject*, int64_t) override {
        kinds.push_back(code);
    }
    std::vector<int32_t> kinds;
};

TEST_F(ResultViewTest, TheTableNotifiesAFullRecalculationAsKind0AndPassingsAsKind2) {
    RaceRun run(PitCase());
    run.Subscribe("lgView_Results", CParameters());
    run.PlayUntil(At(10, 1, 0));
    KindRecorder recorder;
    recorder.Attach(&run.Table());

    run.PlayUntil(At(10, 1, 10));
    ASSERT_FALSE(recorder.kinds.empty());
    EXPECT_EQ(std::count(recorder.kinds.begin(), recorder.kinds.end(), 0), 0);
    EXPECT_NE(std::count(recorder.kinds.begin(), recorder.kinds.end(), 2), 0);

    recorder.kinds.clear();
    run.Table().Recalculate(true);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{0}));
    recorder.Detach(&run.Table());
}

TEST_F(ResultViewTest, ClassGroupingAndClassFilter) {
    RaceRun run(PitCase());
    CParameters grouped;
    grouped.SetInt("SortType", 2);
    CVxView* view = run.Subscribe("lgView_RaceResultsByClass", grouped);
    run.PlayUntil(At(10, 4, 30));
    auto* server = static_cast<CResultView*>(run.Loopback().Generator().GetView(0));
    ASSERT_TRUE(server->HasClassGrouping());
    // Class A first (t = 1): texts 2 and 3; class B (t = 2): texts 4 and 5.
    EXPECT_EQ(view->GetAttribute(3), "A");
    EXPECT_EQ(view->GetAttribute(5), "B");
    const CResultRow* kart1 = run.Table().FindRow(1);
    EXPECT_EQ(server->FindRow(1)->GetCaptionKey(), 2u + (kart1->IsClassified() ? 1 : 0));
    EXPECT_EQ(server->FindRow(3)->GetCaptionKey() & ~1u, 4u);

    CParameters filtered;
    filtered.SetString("ClassFilter", "B");
    CVxView* onlyB = run.Subscribe("lgView_Results", filtered);
    EXPECT_EQ(RowIds(*onlyB), (std::vector<int32_t>{3}));
    auto* filteredView = static_cast<CResultView*>(run.Loopback().Generator().GetView(1));
    EXPECT_FALSE(filteredView->HasClassGrouping());
}

TEST_F(ResultViewTest, TheFiveNamesGiveTheSameCellsForTheSameParameters) {
    RaceRun run(PitCase());
    const char* names[] = {"lgView_Results", "lgView_QualifyResults", "lgView_RaceResults",
                           "lgView_QualifyResultsByClass", "lgView_RaceResultsByClass"};
    std::vector<CVxView*> views;
    for (const char* name : names) {
        views.push_back(run.Subscribe(name, CParameters()));
    }
    run.PlayUntil(At(10, 3, 0));
    ASSERT_EQ(run.Loopback().Generator().GetViewCount(), 5u);
    for (size_t v = 1; v < views.size(); ++v) {
        ASSERT_EQ(RowIds(*views[v]), RowIds(*views[0])) << names[v];
        for (const CVxViewRow* row : views[0]->GetVisibleRows()) {
            const CVxViewRow* other = views[v]->FindRow(row->GetId());
            for (size_t c = 0; c < row->GetCellCount(); ++c) {
                const int32_t i = static_cast<int32_t>(c);
                // Running stint cells count from the moment each was written.
                if (views[0]->GetColumn(c)->GetType() == 5) {
                    continue;
                }
                EXPECT_EQ(row->GetCell(i)->GetText(), other->GetCell(i)->GetText())
                    << names[v] << " column " << views[0]->GetColumn(c)->GetKey();
            }
        }
    }
}

TEST_F(ResultViewTest, ARunTheStoreDoesNotHaveGivesAViewWithoutColumns) {
    RaceRun run(PitCase());
    CParameters parameters;
    parameters.SetUInt("UniqueID", 0x40000077);
    ViewLoopback::Client& client = run.Loopback().AddClient();
    CountingObserver observer;
    CVxView* view = client.Subscribe("lgView_Results", parameters, &observer);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetColumnCount(), 0u);
    EXPECT_EQ(view->GetRowCount(), 0u);
}

}  // namespace
