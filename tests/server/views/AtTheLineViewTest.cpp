// The live views of the line on a real result table: the crossings at the line and the
// transponders nobody in the run owns, read from a client's mirror.
#include "server/views/AtTheLineView.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/views/UnrelatedTxView.h"
#include "tests/server/views/LineRace.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using line_race::CrossingTime;
using line_race::Passing;
using racerun::At;
using racerun::Cell;
using racerun::CellText;
using racerun::kSecond;
using racerun::ReadCase;
using racerun::RowIds;

// Passing ids from..to.
std::vector<int32_t> Ids(int32_t from, int32_t to) {
    std::vector<int32_t> ids(static_cast<size_t>(to - from + 1));
    std::iota(ids.begin(), ids.end(), from);
    return ids;
}

class AtTheLineViewTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(4); }
    void TearDown() override { SetDefaultTimeDecimals(3); }
};

TEST_F(AtTheLineViewTest, FortyCrossingsShowTheLastThirtyAndANewOneSlidesTheWindow) {
    RaceRun run(line_race::MakeCase(40));
    CVxView* view = run.Subscribe("lgView_AtTheLine", CParameters());
    ASSERT_NE(view, nullptr);
    run.PlayUntil(CrossingTime(39) + 1);
    // Crossings 11 to 40 (passing ids 12 to 41), newest last.
    EXPECT_EQ(RowIds(*view), Ids(12, 41));

    // Crossing 41: the oldest leaves as a removal, the new one comes as an added row.
    run.Observer().m_kinds.clear();
    run.Store().StorePassing(Passing(42, CrossingTime(40), 102), true);
    run.Settle();
    EXPECT_EQ(run.Observer().m_kinds,
              (std::vector<int32_t>{CVxViewObserver::kRowsRemoved, CVxViewObserver::kRowsAdded}));
    EXPECT_EQ(RowIds(*view), Ids(13, 42));

    // The row of kart 2's lap: its number, lap, position and the gap to kart 1 before it.
    const CVxViewRow& row = *view->FindRow(42);
    EXPECT_EQ(CellText(*view, row, "lgHeader_No"), "2");
    EXPECT_EQ(Cell(*view, row, "lgHeader_No")->GetStyle(), 16u);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Laps"), "13");
    EXPECT_EQ(Cell(*view, row, "lgHeader_LastTm")->GetInt64(), 60 * kSecond);
    EXPECT_EQ(Cell(*view, row, "lgHeader_TimeOfDay")->GetInt64(), CrossingTime(40));
    EXPECT_EQ(Cell(*view, row, "lgHeader_PreviousGap")->GetInt64(), 20 * kSecond);
    EXPECT_EQ(Cell(*view, row, "lgHeader_PreviousGap")->GetStyle(), 15u);
    EXPECT_EQ(CellText(*view, row, "lgHeader_PreviousGap"), "20.0000");
    EXPECT_EQ(Cell(*view, row, "lgHeader_Pos")->GetDWord(), 2u);
    EXPECT_EQ(Cell(*view, row, "lgHeader_PosInClass")->GetDWord(), 2u);
}

TEST_F(AtTheLineViewTest, ABatchOfThreeCrossingsTakesEachGapFromTheCrossingBefore) {
    RaceRun run(line_race::MakeCase(6));
    CParameters parameters;
    parameters.SetInt("DiffGapDecimals", 2);
    CVxView* view = run.Subscribe("lgView_AtTheLine", parameters);
    run.PlayUntil(CrossingTime(5) + 1);
    ASSERT_EQ(RowIds(*view), Ids(2, 7));

    // 83.12 s after the last crossing, then 1.88 s and 0.5 s later, arriving together.
    const int64_t first = CrossingTime(5) + 83'120'000;
    const std::vector<RaceCasePassing> batch = {Passing(8, first, 101),
                                                Passing(9, first + 1'880'000, 102),
                                                Passing(10, first + 2'380'000, 103)};
    run.Observer().m_kinds.clear();
    run.Store().StorePassings(batch);
    run.Settle();
    EXPECT_EQ(run.Observer().m_kinds, (std::vector<int32_t>{CVxViewObserver::kRowsAdded}));
    ASSERT_EQ(RowIds(*view), Ids(2, 10));

    struct Expected {
        int32_t id;
        int64_t gap;
        const char* text;
    };
    // Whole seconds with the decimals, never minutes and seconds.
    const Expected expected[] = {
        {8, 83'120'000, "83.12"}, {9, 1'880'000, "1.88"}, {10, 500'000, "0.50"}};
    for (const Expected& e : expected) {
        const CVxViewRow& row = *view->FindRow(e.id);
        EXPECT_EQ(Cell(*view, row, "lgHeader_PreviousGap")->GetInt64(), e.gap) << e.id;
        EXPECT_EQ(CellText(*view, row, "lgHeader_PreviousGap"), e.text) << e.id;
    }
    // The first row of the view has no crossing before it.
    const CVxViewRow& oldest = *view->FindRow(2);
    EXPECT_EQ(Cell(*view, oldest, "lgHeader_PreviousGap")->GetInt64(), 0);
    EXPECT_EQ(CellText(*view, oldest, "lgHeader_PreviousGap"), "");
}

TEST_F(AtTheLineViewTest, APitCrossingShowsThePitTextAndAFinishFlagShowsAsFlagRow) {
    RaceCase raceCase = line_race::MakeCase(3);
    // Kart 1 through the pit lane; its pit finish closes its lap.
    raceCase.passings.push_back(Passing(5, CrossingTime(3), 101, line_race::kPitIn));
    raceCase.passings.push_back(
        Passing(6, CrossingTime(3) + 5 * kSecond, 101, line_race::kPitFinish));
    RaceCasePassing finish;
    finish.id = 7;
    finish.kind = RaceCasePassing::kFlag;
    finish.flag = 1;
    finish.finish = 2;
    finish.time = CrossingTime(4);
    finish.arrival = finish.time;
    raceCase.passings.push_back(finish);
    raceCase.passings.push_back(Passing(8, CrossingTime(4) + 2 * kSecond, 102));
    RaceRun run(raceCase);
    CVxView* view = run.Subscribe("lgView_AtTheLine", CParameters());
    run.PlayUntil(CrossingTime(5));

    const CVxViewRow* pit = view->FindRow(6);
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(CellText(*view, *pit, "lgHeader_PreviousGap"),
              CLanguages::CurrentText("lgLabel_Pit"));
    // The pit entry closes no lap: the gap runs from kart 3's crossing before.
    EXPECT_EQ(Cell(*view, *pit, "lgHeader_PreviousGap")->GetInt64(), 25 * kSecond);

    // New laps bring competitors' crossings; the finish flag joins at the next rebuild.
    run.Recalculate();
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    const CVxViewRow* flag = view->FindRow(7);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(CellText(*view, *flag, "lgHeader_LastTm"), "FLAG");
    EXPECT_EQ(Cell(*view, *flag, "lgHeader_LastTm")->GetStyle(), 16u);
    EXPECT_EQ(CellText(*view, *flag, "lgHeader_No"), "");
    EXPECT_EQ(CellText(*view, *flag, "lgHeader_Laps"), "");
    EXPECT_EQ(CellText(*view, *flag, "lgHeader_Pos"), "");
    EXPECT_EQ(Cell(*view, *flag, "lgHeader_TimeOfDay")->GetInt64(), CrossingTime(4));
    // The crossing after the flag takes its gap from the flag.
    EXPECT_EQ(Cell(*view, *view->FindRow(8), "lgHeader_PreviousGap")->GetInt64(), 2 * kSecond);
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{2, 3, 4, 6, 7, 8}));
}

TEST_F(AtTheLineViewTest, AHiddenCompetitorLeavesOnlyAtTheNextFullRebuild) {
    RaceRun run(line_race::MakeCase(9));
    CVxView* view = run.Subscribe("lgView_AtTheLine", CParameters());
    run.PlayUntil(CrossingTime(5) + 1);
    run.TableCompetitor(3)->SetHidden(1);
    run.PlayUntil(CrossingTime(8) + 1);
    // Kart 3's older rows stay and its new crossing (id 10) has none.
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    run.Recalculate();
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{2, 3, 5, 6, 8, 9}));
}

TEST_F(AtTheLineViewTest, TheColumnsInOrder) {
    RaceRun run(line_race::MakeCase(0));
    CVxView* view = run.Subscribe("lgView_AtTheLine", CParameters());
    std::vector<std::string> keys;
    std::vector<bool> shown;
    for (size_t i = 0; i < view->GetColumnCount(); ++i) {
        keys.push_back(view->GetColumn(i)->GetKey());
    }
    const std::vector<std::string> expected = {
        "lgHeader_No",         "lgHeader_First_Name", "lgHeader_Last_Name",  "lgHeader_Name",
        "lgHeader_Class",      "lgHeader_LastTm",     "lgHeader_LastSpd",    "lgHeader_Laps",
        "lgHeader_TotalTm",    "lgHeader_Pos",        "lgHeader_PosInClass", "lgHeader_TimeOfDay",
        "lgHeader_PreviousGap"};
    ASSERT_GE(keys.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + expected.size()), expected);
}

TEST_F(AtTheLineViewTest, TheLapSectionsFollowTheGapWithTheirOwnCellsOnEveryRow) {
    // Two track sections, the first showing speed and time.
    RaceRun run(
        ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) + "/lap-views-pit-lapped"),
        {});
    CVxView* view = run.Subscribe("lgView_AtTheLine", CParameters());
    ASSERT_NE(view, nullptr);
    const size_t gapColumn = static_cast<size_t>(view->FindColumnIndex("lgHeader_PreviousGap"));
    std::vector<std::string> tail;
    for (size_t i = gapColumn + 1; i < view->GetColumnCount(); ++i) {
        tail.push_back(view->GetColumn(i)->GetKey());
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"lgHeader_Sec_0", "lgHeader_Sec_Tm_0",
                                              "lgHeader_Sec_1"}));

    run.PlayUntil(10 * 3600 * kSecond + 5 * 60 * kSecond + 40 * kSecond);
    const auto& rows = view->GetVisibleRows();
    ASSERT_FALSE(rows.empty());
    const CVxViewRow* timed = nullptr;
    for (const CVxViewRow* row : rows) {
        // A row narrower or wider than the columns would shift every row the client reads after it.
        EXPECT_EQ(row->GetCellCount(), view->GetColumnCount());
        if (timed == nullptr && !CellText(*view, *row, "lgHeader_Sec_Tm_0").empty()) {
            timed = row;
        }
    }
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(Cell(*view, *timed, "lgHeader_Sec_0")->GetStyle(), 16u);
    EXPECT_EQ(Cell(*view, *timed, "lgHeader_Sec_Tm_0")->GetStyle(), 15u);
    EXPECT_EQ(Cell(*view, *timed, "lgHeader_Sec_1")->GetStyle(), 15u);
}

// ---------------------------------------------------------------------------------------------
// Unrelated transponders

TEST_F(AtTheLineViewTest, AnUnrelatedTransponderSeenTwiceIsModifiedWithItsCountAndTimeline) {
    RaceCase raceCase = line_race::MakeCase(3);
    raceCase.passings.push_back(Passing(5, CrossingTime(3), 999));
    RaceRun run(raceCase);
    CVxView* view = run.Subscribe("lgView_UnrelatedTx", CParameters());
    run.PlayUntil(CrossingTime(4));
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{999}));
    const CVxViewRow* row = view->FindRow(999);
    EXPECT_EQ(CellText(*view, *row, "lgHeader_Car_Transponders"), "999");
    EXPECT_EQ(Cell(*view, *row, "lgHeader_Passing_Count")->GetInteger(), 1);
    EXPECT_EQ(CellText(*view, *row, "lgHeader_Timeline"), "Finish");

    // Seen again at the pit entry: the same row, modified.
    run.Observer().m_kinds.clear();
    run.Store().StorePassing(Passing(6, CrossingTime(4), 999, line_race::kPitIn), true);
    run.Settle();
    EXPECT_EQ(run.Observer().m_kinds, (std::vector<int32_t>{CVxViewObserver::kRowsModified}));
    row = view->FindRow(999);
    EXPECT_EQ(Cell(*view, *row, "lgHeader_Passing_Count")->GetInteger(), 2);
    EXPECT_EQ(Cell(*view, *row, "lgHeader_TimeOfDay")->GetInt64(), CrossingTime(4));
    EXPECT_EQ(CellText(*view, *row, "lgHeader_Timeline"), "Pit in");

    // A full recalculation sends the whole set, which still holds it.
    run.Recalculate();
    EXPECT_EQ(run.Observer().m_kinds.back(), CVxViewObserver::kAllRows);
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{999}));
    EXPECT_EQ(Cell(*view, *view->FindRow(999), "lgHeader_Passing_Count")->GetInteger(), 2);
}

TEST_F(AtTheLineViewTest, ATimelineNotOnTheTrackShowsQuestionMarks) {
    RaceCase raceCase = line_race::MakeCase(1);
    raceCase.passings.push_back(Passing(3, CrossingTime(1), 998, line_race::kPitOut));
    raceCase.passings.push_back(Passing(4, CrossingTime(2), 997));
    RaceRun run(raceCase);
    CVxView* view = run.Subscribe("lgView_UnrelatedTx", CParameters());
    run.PlayUntil(CrossingTime(1) + 1);
    ASSERT_NE(view->FindRow(998), nullptr);
    EXPECT_EQ(CellText(*view, *view->FindRow(998), "lgHeader_Timeline"), "Pit out");

    // The pit exit leaves the run's track: the next refresh finds no such timeline.
    CBaseTrack* track = run.Table().GetTrack();
    ASSERT_NE(track, nullptr);
    for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
        CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
        if (timeline->GetId() == line_race::kPitOut) {
            timeline->SetId(4242);
        }
    }
    run.PlayUntil(CrossingTime(2) + 1);
    EXPECT_EQ(CellText(*view, *view->FindRow(998), "lgHeader_Timeline"), "??");
    EXPECT_EQ(CellText(*view, *view->FindRow(997), "lgHeader_Timeline"), "Finish");
}

// A data manager stand-in that knows one transponder translation.
class TranslatingStore : public CRaceReplayStore {
public:
    TranslatingStore(const RaceCase& raceCase, uint32_t code, std::string text)
        : CRaceReplayStore(raceCase) {
        m_translation.SetId(code);
        m_translation.SetText(std::move(text));
    }
    CBaseTxTranslation* FindTxTranslation(uint32_t id) override {
        return id == m_translation.GetId() ? &m_translation : nullptr;
    }

private:
    CBaseTxTranslation m_translation;
};

TEST_F(AtTheLineViewTest, ALongTranslationIsWrittenWholeAndCutByTheMirrorOnACharacterBoundary) {
    // 40 characters of two bytes each: 80 bytes, where the mirror keeps at most 63.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "\xC3\xA9";
    }
    RaceCase raceCase = line_race::MakeCase(1);
    raceCase.passings.push_back(Passing(3, CrossingTime(1), 999));
    RaceRun run(raceCase, {4}, [&text](const RaceCase& c) {
        return std::make_unique<TranslatingStore>(c, 999, text);
    });
    CVxView* view = run.Subscribe("lgView_UnrelatedTx", CParameters());
    run.PlayUntil(CrossingTime(2));
    ASSERT_NE(view->FindRow(999), nullptr);
    EXPECT_EQ(CellText(*view, *view->FindRow(999), "lgHeader_Car_Transponders"),
              text.substr(0, 62));

    // The server wrote the whole text into the row.
    const CBaseViewRow* row = run.Loopback().Generator().GetView(0)->FindRow(999);
    ASSERT_NE(row, nullptr);
    const std::string cells(reinterpret_cast<const char*>(row->GetData()), row->GetLength());
    EXPECT_NE(cells.find(text), std::string::npos);
}

TEST_F(AtTheLineViewTest, ARunTheStoreDoesNotHaveGivesEmptyLiveViews) {
    RaceRun run(line_race::MakeCase(3));
    CParameters parameters;
    parameters.SetUInt("UniqueID", 0x40000077);
    ViewLoopback::Client& client = run.Loopback().AddClient();
    for (const char* name : {"lgView_AtTheLine", "lgView_UnrelatedTx", "lgView_Sequencer"}) {
        CVxView* view = client.Subscribe(name, parameters, &run.Observer());
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->GetColumnCount(), 0u) << name;
        EXPECT_EQ(view->GetRowCount(), 0u) << name;
    }
    // The race goes on and nothing reaches them.
    run.PlayUntil(CrossingTime(3));
    EXPECT_EQ(run.Loopback().Generator().GetViewCount(), 3u);
}

}  // namespace
