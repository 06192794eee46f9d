// The merge views over a merge whose rows a test sets, as the merge calculation publishes them:
// each kind's columns and cells, the class headings and the order, read from a client's mirror.
#include "server/views/MergeResultsView.h"

#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/ModifyMergeRow.h"
#include "server/results/MergeCellFields.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeMerge.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/results/MergeRowsKit.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using merge_kit::kNoTime;
using merge_kit::kSecond;
using merge_kit::Result;
using racerun::CellText;
using racerun::RowIds;

// Runs the merge views from the server's data to a client's screen: a test fills a fake merge with
// rows, registers it in a fake store, subscribes a loopback client and reads the cells from that
// client's mirror. Merge() has to come before Subscribe(), because the subscription names the
// merge by kMergeId and the store looks it up in its map. Rows added before the subscription
// arrive with it; later changes reach the mirror through NotifyChanged() or RemoveRow(). The
// fixture's clients share one CountingObserver, which records the kinds of update they receive, so
// a test clears it before the step it wants to judge.
constexpr uint32_t kMergeId = 0x20000009;
constexpr uint32_t kRunA = 0x40000001;
constexpr uint32_t kRunB = 0x40000002;
constexpr uint32_t kOtherMerge = 0x20000003;

// The test's merge: rows with a place, a class, a status, results and the qualification.
class TestMerge : public FakeMerge {
public:
    TestMerge(uint8_t type, std::vector<uint32_t> sources)
        : FakeMerge(kMergeId, type, std::move(sources)) {
        SetName("Championship");
    }

    // The first result is also the merged one.
    CBaseMergeRow& Add(uint32_t key, int16_t position, const std::string& className,
                       std::initializer_list<Result> results, uint8_t status = 0,
                       bool qualified = true) {
        // The helper builds the row's cells from the results and the status; class, place and
        // qualification are set here, before the merge gets the row.
        std::unique_ptr<CModifyMergeRow> row = merge_kit::Row(key, results, status);
        row->SetRowKey(key);
        row->SetClass(className);
        row->SetPosition(position);
        MergeCellFields::SetQualified(*row, qualified);
        // Ownership passes to the merge. The returned reference lets a test alter the row in place
        // later and then announce the change with NotifyChanged().
        return AddRow(std::move(row));
    }
};

// The records the views look up: merges, runs and their events.
class MergeStore : public FakeDataStore {
public:
    // An unknown id gives null, the answer a view has to cope with when its source is gone.
    CBaseRun* FindRun(uint32_t id) override {
        const auto found = runs.find(id);
        return found != runs.end() ? found->second.get() : nullptr;
    }
    CBaseMerge* FindMerge(uint32_t id) override {
        const auto found = merges.find(id);
        return found != merges.end() ? found->second : nullptr;
    }
    // Builds a run that belongs to the event with the given id; the views reach the event's name
    // through that id.
    CBaseRun& AddRun(uint32_t id, const std::string& name, const std::string& shortName,
                     uint32_t eventId) {
        auto run = std::make_unique<CBaseRun>();
        run->SetId(id);
        run->SetRunName(name);
        run->SetShortName(shortName);
        run->SetEventId(eventId);
        // Assigning to the map slot yields the slot itself, so the reference points at the stored
        // run. A second call with the same id would destroy the earlier run and leave references
        // to it dangling.
        return *(runs[id] = std::move(run));
    }

    std::map<uint32_t, std::unique_ptr<CBaseRun>> runs;
    // Not owned: the pointed-to merges are members of the fixture and have to outlive their
    // entries here.
    std::map<uint32_t, CBaseMerge*> merges;
};

class MergeResultsViewTest : public testing::Test {
protected:
    // The registry gets null where the practice tests hand in their table, as no practice view is
    // subscribed here.
    MergeResultsViewTest() : m_loopback(CViewGenerator::MakeRegistry(nullptr), &m_store) {
        // Four decimals are why the expected times read like 1:01.0000. The setting lives outside
        // the fixture, so the destructor puts back 3 for the tests that follow.
        SetDefaultTimeDecimals(4);
        m_event.SetId(7);
        m_event.SetEventName("Winter Cup");
        m_store.m_events[7] = &m_event;
        // One run has a short name and the other has none, which covers both forms of a source's
        // column caption: "H1" here, and the numbered "R2." for the second run.
        m_store.AddRun(kRunA, "Heat 1", "H1", 7);
        m_store.AddRun(kRunB, "Heat 2", "", 7);
        m_other.SetId(kOtherMerge);
        m_other.SetName("Autumn");
        m_other.SetEventId(7);
        m_store.merges[kOtherMerge] = &m_other;
    }
    ~MergeResultsViewTest() override { SetDefaultTimeDecimals(3); }

    // Makes the merge under test and registers it. A second call in one test would destroy the
    // first merge, along with the rows a test still holds references to.
    TestMerge& Merge(uint8_t type) {
        m_merge =
            std::make_unique<TestMerge>(type, std::vector<uint32_t>{kRunA, kRunB, kOtherMerge});
        m_store.merges[kMergeId] = m_merge.get();
        return *m_merge;
    }
    // The parameters are taken by value so that the merge's id can be added to them. That id
    // replaces a "UniqueID" given by the caller, so a test of a missing merge has to subscribe
    // without this helper.
    CVxView* Subscribe(const std::string& name, CParameters parameters = CParameters()) {
        parameters.SetUInt("UniqueID", kMergeId);
        return m_loopback.AddClient().Subscribe(name, parameters, &m_observer);
    }
    std::vector<std::string> Keys(const CVxView& view) const {
        std::vector<std::string> keys;
        for (size_t i = 0; i < view.GetColumnCount(); ++i) {
            keys.push_back(view.GetColumn(i)->GetKey());
        }
        return keys;
    }

    // Members are destroyed from the bottom up: the loopback, which holds the address of the
    // store, goes before the merge, the store and the event its views read from.
    CBaseEvent m_event;
    CBaseMerge m_other;
    MergeStore m_store;
    std::unique_ptr<TestMerge> m_merge;
    ViewLoopback m_loopback;
    CountingObserver m_observer;
};

// Row 1 has its result in the second source and row 2 in the first, so a view that mixed up the
// sources would show the wrong session name or fill the wrong column.
TEST_F(MergeResultsViewTest, APracticeMergeShowsBestTimesWhereTheyWereSetAndPerSourceTexts) {
    TestMerge& merge = Merge(CMergeResultsView::kPractice);
    // The values of a result are the source, points, laps, total time, best time and second best
    // time. Here the best is 61 s and the second best 62 s, with no points, laps or total.
    merge.Add(1, 1, "A", {{kRunB, 0, 0, kNoTime, 61 * kSecond, 62 * kSecond}});
    merge.Add(2, 2, "A", {{kRunA, 0, 0, kNoTime, 62'500'000, 63 * kSecond}});
    CVxView* view = Subscribe("lgView_MergeResults");
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> keys = Keys(*view);
    // The columns in front of these twelve are left out of the comparison. The twelve are six
    // fixed ones, then three best times and three second best times, one per source.
    const std::vector<std::string> tail(keys.end() - 12, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "lgHeader_OverallBestTime", "lgHeader_InSession", "lgHeader_Diff",
                        "lgHeader_Gap", "lgHeader_2ndOverallBestTime", "lgHeader_2ndInSession",
                        "lgHeader_RunNameBest1", "lgHeader_RunNameBest2", "lgHeader_RunNameBest3",
                        "lgHeader_RunName2nd1", "lgHeader_RunName2nd2", "lgHeader_RunName2nd3"}));
    const std::string best = CLanguages::CurrentText("lgHeader_BestTm");
    // Counting from the end, the last six columns are the per-source ones, so size - 6 is the best
    // time of source 1, size - 5 that of source 2 and size - 4 that of source 3.
    const CVxColumn* bestColumn = view->GetColumn(keys.size() - 6);
    EXPECT_EQ(bestColumn->GetCaption(), "H1 " + best);
    EXPECT_EQ(view->GetColumn(keys.size() - 5)->GetCaption(), "R2. " + best);
    EXPECT_EQ(view->GetColumn(keys.size() - 4)->GetCaption(), "M3. " + best);

    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2}));
    const CVxViewRow& row = *view->FindRow(1);
    EXPECT_EQ(CellText(*view, row, "lgHeader_OverallBestTime"), "1:01.0000");
    EXPECT_EQ(CellText(*view, row, "lgHeader_InSession"), "Heat 2");
    EXPECT_EQ(CellText(*view, row, "lgHeader_2ndInSession"), "Heat 2");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunNameBest2"), "1:01.0000");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunName2nd2"), "1:02.0000");
    // No result in the other sources: empty texts.
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunNameBest1"), "");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Pos"), "1");
    EXPECT_EQ(CellText(*view, *view->FindRow(2), "lgHeader_InSession"), "Heat 1");
    // Counts the sources in which the competitor has a result: one here, two for the winner in the
    // race test.
    EXPECT_EQ(CellText(*view, row, "lgHeader_Appeared"), "1");
}

// Four rows cover the cases that differ: a finisher with two results, status 4, a row that did not
// qualify, and status 5.
TEST_F(MergeResultsViewTest, ARaceMergeShowsLapsPerSourceAndDashesForRetiredCompetitors) {
    TestMerge& merge = Merge(CMergeResultsView::kRace);
    // This text becomes the heading above the rows that did not qualify.
    merge.GetParameters().SetString("NotQualifiedDescription", "Not qualified");
    CBaseMergeRow& winner = merge.Add(1, 1, "A", {{kRunA, 0, 12, 605 * kSecond}});
    // Gives the winner a result in the second run, while the merged result stays the 12 laps of
    // the first. The cast holds because Add() builds its rows as CModifyMergeRow.
    merge_kit::Fill(*static_cast<CModifyMergeRow&>(winner).AddCell(), 1,
                    {kRunB, 0, 11, 590 * kSecond});
    merge.Add(2, 2, "A", {{kRunA, 0, 10, 600 * kSecond}}, 4);
    merge.Add(3, 3, "B", {{kRunA, 0, 9, 600 * kSecond}}, 0, false);
    merge.Add(4, 4, "B", {{kRunB, 0, 8, 610 * kSecond}}, 5);
    CVxView* view = Subscribe("lgView_MergeResults");
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3, 4}));
    const CVxViewRow& row = *view->FindRow(1);
    EXPECT_EQ(CellText(*view, row, "lgHeader_Laps"), "12");
    // Laps come first, then the total time in brackets: 605 s is 10:05 and, in the next column,
    // 590 s is 9:50.
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunName1"), "12  [10:05.0000]");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunName2"), "11  [9:50.0000]");
    EXPECT_EQ(CellText(*view, row, "lgHeader_RunName3"), "-");
    EXPECT_EQ(CellText(*view, row, "lgHeader_InSession"), "Heat 1");
    EXPECT_EQ(CellText(*view, row, "lgHeader_Appeared"), "2");
    // Status 4: "-" in every per-source column, the times in the total-time columns.
    const CVxViewRow& retired = *view->FindRow(2);
    EXPECT_EQ(CellText(*view, retired, "lgHeader_RunName1"), "-");
    EXPECT_EQ(racerun::Cell(*view, retired, "lgHeader_RunNameTT1")->GetInt64(), 600 * kSecond);
    // A source without a result holds kNoTime in its total-time column, so it can't be taken for a
    // time of zero.
    EXPECT_EQ(racerun::Cell(*view, retired, "lgHeader_RunNameTT2")->GetInt64(), kNoTime);
    EXPECT_EQ(CellText(*view, retired, "lgHeader_Pos"), CLanguages::CurrentText("lgLabel_DNF"));
    EXPECT_EQ(racerun::Cell(*view, retired, "lgHeader_Marker")->GetInteger(), 9);
    // Status 5 alike.
    const CVxViewRow& out = *view->FindRow(4);
    EXPECT_EQ(CellText(*view, out, "lgHeader_RunName2"), "-");
    EXPECT_EQ(racerun::Cell(*view, out, "lgHeader_RunNameTT2")->GetInt64(), 610 * kSecond);
    // The disqualified row stands under the merge's description.
    EXPECT_EQ(view->GetAttribute(0), "Not qualified");
    // Group 0 is the heading checked above; qualified rows stand in group 1 even when the view
    // isn't grouped by class.
    EXPECT_EQ(view->FindRow(3)->GetGroup(), 0);
    EXPECT_EQ(view->FindRow(1)->GetGroup(), 1);
}

TEST_F(MergeResultsViewTest, APointsMergeShowsPointsTextsAndDifferences) {
    TestMerge& merge = Merge(CMergeResultsView::kPoints);
    CBaseMergeRow& leader = merge.Add(1, 1, "A", {{kRunA, 25}});
    // A gap of zero is a real value and shows as "0", unlike a missing one, which shows as a dash.
    MergeCellFields::SetGapToFirst(leader, 0);
    MergeCellFields::SetGapToPrevious(leader, 0);
    CBaseMergeRow& second = merge.Add(2, 2, "A", {{kRunA, 0}});
    // The total is set apart from the source's result, so the row can show 12.5 points in total
    // while its column for the first run shows a text.
    second.GetMainCell().SetValueC(12.5);
    second.FindCell(kRunA)->SetText("DSQ");
    MergeCellFields::SetGapToFirst(second, 12);
    MergeCellFields::SetGapToPrevious(second, kNoTime);
    CVxView* view = Subscribe("lgView_MergeResults");
    // FindColumnIndex() gives -1 for a key the view doesn't have.
    EXPECT_NE(view->FindColumnIndex("lgHeader_ChampionshipPoints"), -1);
    const CVxViewRow& row1 = *view->FindRow(1);
    EXPECT_EQ(CellText(*view, row1, "lgHeader_TotalPoints"), "25");
    EXPECT_EQ(CellText(*view, row1, "lgHeader_RunName1"), "25");
    // A source without a result shows two dashes in a points merge, where a race merge shows one.
    EXPECT_EQ(CellText(*view, row1, "lgHeader_RunName2"), "--");
    EXPECT_EQ(CellText(*view, row1, "lgHeader_Diff"), "0");
    const CVxViewRow& row2 = *view->FindRow(2);
    // A result with a text and no points shows its text.
    EXPECT_EQ(CellText(*view, row2, "lgHeader_RunName1"), "DSQ");
    EXPECT_EQ(CellText(*view, row2, "lgHeader_TotalPoints"), "12.5");
    EXPECT_EQ(CellText(*view, row2, "lgHeader_Diff"), "-");
    EXPECT_EQ(CellText(*view, row2, "lgHeader_Gap"), "-");
}

// The rows are added in the reverse of the expected order, so a view that kept the order of
// insertion would fail.
TEST_F(MergeResultsViewTest, ClassGroupingCaptionsAndRowsWithoutPositionLast) {
    TestMerge& merge = Merge(CMergeResultsView::kRace);
    // Position -1 stands for a row without a place. Rows 5 and 4 come first here and still have to
    // end up last.
    merge.Add(5, -1, "B", {{kRunA, 0, 1, 60 * kSecond}});
    merge.Add(4, -1, "A", {{kRunA, 0, 1, 60 * kSecond}});
    merge.Add(3, 3, "C", {{kRunA, 0, 8, 600 * kSecond}});
    merge.Add(2, 2, "A", {{kRunA, 0, 9, 600 * kSecond}});
    merge.Add(1, 1, "B", {{kRunA, 0, 10, 600 * kSecond}});

    // Without grouping: placed rows first, then the unplaced ones by row id.
    CVxView* plain = Subscribe("lgView_MergeResults");
    EXPECT_EQ(RowIds(*plain), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The first view made by the generator is the one just subscribed. Its own order is read on
    // the server side too, since the mirror's order alone wouldn't show which side did the
    // sorting.
    auto* server = static_cast<CMergeResultsView*>(m_loopback.Generator().GetView(0));
    std::vector<uint32_t> order;
    for (const CBaseViewRow* row : server->GetRowOrder()) {
        order.push_back(row->GetRowId());
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(server->HasClassGrouping());

    // SortByClass present, even "0": classes in position order get captions 1, 3 and 5.
    CParameters byClass;
    byClass.SetString("SortByClass", "0");
    CVxView* grouped = Subscribe("lgView_MergeResults", byClass);
    // Class B leads because its row 1 has position 1, then A with position 2 and C with position
    // 3. Alphabetical order would put A first.
    EXPECT_EQ(grouped->GetAttribute(1), "B");
    EXPECT_EQ(grouped->GetAttribute(3), "A");
    EXPECT_EQ(grouped->GetAttribute(5), "C");
    EXPECT_EQ(grouped->FindRow(1)->GetGroup(), 1);
    EXPECT_EQ(grouped->FindRow(2)->GetGroup(), 3);
    EXPECT_EQ(grouped->FindRow(4)->GetGroup(), 3);
    // The position shown is the position in class.
    EXPECT_EQ(CellText(*grouped, *grouped->FindRow(5), "lgHeader_Pos"), "2");
    EXPECT_EQ(CellText(*grouped, *grouped->FindRow(4), "lgHeader_PosInClass"), "2");
    // Row 3 is third overall but alone in class C, so its place in class is 1.
    EXPECT_EQ(CellText(*grouped, *grouped->FindRow(3), "lgHeader_Pos"), "1");
}

TEST_F(MergeResultsViewTest, AClassFilterListsOnlyItsClassAndAChangedClassLeavesAsARemoval) {
    TestMerge& merge = Merge(CMergeResultsView::kRace);
    merge.Add(1, 1, "A", {{kRunA, 0, 10, 600 * kSecond}});
    CBaseMergeRow& second = merge.Add(2, 2, "A", {{kRunA, 0, 9, 600 * kSecond}});
    merge.Add(3, 3, "B", {{kRunA, 0, 8, 600 * kSecond}});
    CParameters nobody;
    nobody.SetString("ClassFilter", "Z");
    // A filter that matches no class gives a view without rows, not a null view.
    EXPECT_EQ(Subscribe("lgView_MergeResults", nobody)->GetRowCount(), 0u);

    CParameters onlyA;
    onlyA.SetString("ClassFilter", "A");
    CVxView* view = Subscribe("lgView_MergeResults", onlyA);
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2}));
    m_observer.m_kinds.clear();
    // The merge reports a plain modification. The view has to notice that the row no longer passes
    // its filter and send a removal, or the client would keep showing it.
    second.SetClass("B");
    merge.NotifyChanged(kChangeModified, {&second});
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{1}));
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsRemoved);

    // Rows the merge removes leave too; a new row comes as added.
    merge.RemoveRow(1);
    EXPECT_EQ(view->GetRowCount(), 0u);
    CBaseMergeRow& added = merge.Add(9, 1, "A", {{kRunA, 0, 11, 600 * kSecond}});
    merge.NotifyChanged(kChangeAdded, {&added});
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{9}));
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kRowsAdded);
}

TEST_F(MergeResultsViewTest, AMergeOfAnotherKindOrNoMergeGivesAnEmptyView) {
    // Type 7 is none of the practice, race and points kinds, so the view has no columns to build,
    // although the merge does have a row.
    TestMerge& merge = Merge(7);
    merge.Add(1, 1, "A", {{kRunA, 0, 10, 600 * kSecond}});
    CVxView* other = Subscribe("lgView_MergeResults");
    EXPECT_EQ(other->GetColumnCount(), 0u);
    EXPECT_EQ(other->GetRowCount(), 0u);
    // A change in such a merge must not bring rows into a view that has no columns.
    merge.NotifyChanged(kChangeModified, {merge.FindRow(1)});
    EXPECT_EQ(other->GetRowCount(), 0u);

    CParameters missing;
    // The fixture's Subscribe() would overwrite this id with that of the test's merge, hence the
    // direct subscription below.
    missing.SetUInt("UniqueID", 0x20000077);
    for (const char* name : {"lgView_MergeResults", "lgView_MergeInfo"}) {
        CVxView* view = m_loopback.AddClient().Subscribe(name, missing, &m_observer);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->GetColumnCount(), 0u) << name;
        EXPECT_EQ(view->GetRowCount(), 0u) << name;
    }
}

// The merge gets no rows: the legend is made from its list of sources alone.
TEST_F(MergeResultsViewTest, TheMergeInfoLegendNamesRunRunMerge) {
    Merge(CMergeResultsView::kRace);
    CVxView* view = Subscribe("lgView_MergeInfo");
    // The source ids serve as row ids, in the order in which the merge lists its sources.
    ASSERT_EQ(RowIds(*view),
              (std::vector<int32_t>{static_cast<int32_t>(kRunA), static_cast<int32_t>(kRunB),
                                    static_cast<int32_t>(kOtherMerge)}));
    // The legend gives the first run its numbered label even though that run has the short name
    // "H1".
    const char* labels[] = {"R1.", "R2.", "M3."};
    const char* names[] = {"Winter Cup - Heat 1", "Winter Cup - Heat 2", "Winter Cup - Autumn"};
    for (size_t i = 0; i < 3; ++i) {
        const CVxViewRow& row = *view->GetVisibleRows()[i];
        EXPECT_EQ(CellText(*view, row, "lgHeader_ShortName"), labels[i]);
        EXPECT_EQ(CellText(*view, row, "lgHeader_Name"), names[i]);
    }
}

}  // namespace
