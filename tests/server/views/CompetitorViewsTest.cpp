// The competitor and competitor class views over a real record store: the data manager's
// competitor messages played in, the views read through the loopback's mirrors.
#include "server/views/CompetitorView.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "server/views/CompetitorClassView.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/StoreViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using racerun::CellText;
using racerun::RowIds;

// Classes as first met: 3 and 8 in A, 7 in B; 9 is the placeholder of class C.
std::vector<CBaseCompetitor> Entries() {
    // The last argument of the first entry is the transponder code 12, which the translation test
    // relies on. The placeholder carries its mark in the last name, and that is how the views tell
    // it from a real competitor.
    return {MakeCompetitor(3, "3", "A", "Berg", 12), MakeCompetitor(7, "7", "B", "Lind"),
            MakeCompetitor(8, "8", "A", "Dahl"),
            MakeCompetitor(9, "", "C", CCompetitorView::kClassPlaceholder)};
}

// Turns the class view into texts such as "A=2" in the order of its visible rows, so one
// comparison checks order, names and counts together.
std::vector<std::string> ClassTexts(const CVxView& view) {
    std::vector<std::string> texts;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        texts.push_back(CellText(view, *row, "lgHeader_Class") + "=" +
                        CellText(view, *row, "lgHeader_Count"));
    }
    return texts;
}

TEST(CompetitorViewTest, FiltersNarrowTheRowsAndPlaceholdersNeverShow) {
    struct Case {
        const char* ids;
        const char* className;
        std::vector<int32_t> rows;
    };
    // The two filters combine: ids 3 and 7 with class A leave 3. Parts of the id list that are not
    // numbers, like "x" or the empty ones in "7,,", are skipped and do not spoil the rest. Class C
    // has just its placeholder and so gives no rows.
    const std::vector<Case> cases = {
        {nullptr, nullptr, {3, 7, 8}},
        {"3,7", nullptr, {3, 7}},
        {"3,7", "A", {3}},
        {"x,3", nullptr, {3}},
        {"7,,", nullptr, {7}},
        {nullptr, "C", {}},
        {nullptr, "B", {7}},
    };
    StoreViews store;
    // The first view opens the lists: its rows come with the data manager's answer.
    CVxView* all = store.Subscribe("lgView_Competitors", StoreViews::kRun);
    store.OpenRun(Entries());
    EXPECT_EQ(RowIds(*all), (std::vector<int32_t>{3, 7, 8}));
    // These views are opened when the store already has the competitors, so they take their rows
    // from it, unlike the first one.
    for (const Case& c : cases) {
        CParameters parameters;
        if (c.ids != nullptr) {
            parameters.SetString("FilterCompetitors", c.ids);
        }
        if (c.className != nullptr) {
            parameters.SetString("FilterClass", c.className);
        }
        CVxView* view = store.Subscribe("lgView_Competitors", StoreViews::kRun, parameters);
        EXPECT_EQ(RowIds(*view), c.rows)
            << (c.ids != nullptr ? c.ids : "-") << " " << (c.className != nullptr ? c.className : "-");
    }
}

TEST(CompetitorViewTest, AClassMoveAwayAndBackIsARemovalAndANewRow) {
    StoreViews store;
    CParameters parameters;
    parameters.SetString("FilterClass", "A");
    CVxView* view = store.Subscribe("lgView_Competitors", StoreViews::kRun, parameters);
    store.OpenRun(Entries());
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{3, 8}));

    // Drops the kinds from opening the run, so the lists below hold nothing but the changes. In
    // them 1 is an added row, 2 a modified and 3 a removed one.
    store.Kinds().clear();
    // The competitor still exists in the run, but for this view it no longer passes the filter, so
    // a modification comes out as a removal.
    store.SendCompetitors(DM_ModifyCompetitor, StoreViews::kRun, {MakeCompetitor(8, "8", "B", "Dahl")});
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{3}));
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{3}));

    // The client dropped row 8 before, so a modification would find nothing to change; the row has
    // to be sent as new.
    store.SendCompetitors(DM_ModifyCompetitor, StoreViews::kRun, {MakeCompetitor(8, "8", "A", "Dahl")});
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{3, 8}));

    // A name change of a shown competitor is a modification; a removal takes the row out.
    store.SendCompetitors(DM_ModifyCompetitor, StoreViews::kRun, {MakeCompetitor(3, "3", "A", "Holm")});
    EXPECT_EQ(CellText(*view, *view->FindRow(3), "lgHeader_Last_Name"), "Holm");
    store.DeleteCompetitors(StoreViews::kRun, {3});
    // Kinds pile up since the clear: moved away 3, moved back 1, renamed 2, deleted 3.
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{3, 1, 2, 3}));
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{8}));
}

TEST(CompetitorViewTest, AChangedTranslationRefreshesTheRowsThatHoldTheTransponder) {
    StoreViews store;
    CVxView* view = store.Subscribe("lgView_Competitors", StoreViews::kRun);
    store.OpenRun(Entries());
    store.Kinds().clear();
    store.Deliver(DM_ModifyTxTranslation,
                  [](CVxBuffer& b) { ServerForms::PutTxTranslation(b, 12, "Red Car"); });
    // One modification, although the message was about a translation and not about a competitor:
    // the view has to find the rows with code 12 itself, here row 3.
    ASSERT_EQ(store.Kinds(), (std::vector<int32_t>{2}));
    EXPECT_NE(CellText(*view, *view->FindRow(3), "lgHeader_Car_Transponders").find("Red Car"),
              std::string::npos);
    // A translation nobody holds sends nothing.
    store.Deliver(DM_AddTxTranslation,
                  [](CVxBuffer& b) { ServerForms::PutTxTranslation(b, 55, "Spare"); });
    // Code 55 is on no entry, so the list must still hold the single earlier kind.
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{2}));
}

TEST(CompetitorViewTest, TheCompetitorDatabaseHasNoExtendedColumns) {
    StoreViews store;
    store.Deliver(DM_AddEvent, [](CVxBuffer& b) {
        ServerForms::PutEvent(b, 0x80000000, "Competitor Database", 0xFFFFFFFF);
    });
    // An ordinary event next to the database, so the column sets can be compared under equal
    // conditions.
    CVxView* event = store.Subscribe("lgView_Competitors", StoreViews::kEvent);
    CVxView* database = store.Subscribe("lgView_Competitors", 0x80000000);
    // Without these two checks an empty database view would pass the comparison below, having
    // fewer columns for the wrong reason.
    ASSERT_GT(event->GetColumnCount(), 0u);
    ASSERT_GT(database->GetColumnCount(), 0u);
    EXPECT_LT(database->GetColumnCount(), event->GetColumnCount());
    // A negative index means that the view has no such column.
    EXPECT_LT(database->FindColumnIndex("lgHeader_Points"), 0);
    EXPECT_GE(event->FindColumnIndex("lgHeader_Points"), 0);
}

TEST(CompetitorViewTest, AUniqueIdThatNamesNoEventOrRunGivesAnEmptyView) {
    // With set false the view is asked for without any id at all, which is not the same as sending
    // the id 0.
    struct Case {
        const char* view;
        bool set;
        uint32_t id;
    };
    const std::vector<Case> cases = {
        {"lgView_Competitors", false, 0},          {"lgView_Competitors", true, 1},
        {"lgView_Competitors", true, StoreViews::kMerge},
        {"lgView_Competitors", true, 0x80000077},  {"lgView_Competitors", true, 0x40000077},
        {"lgView_CompetitorClass", false, 0},      {"lgView_CompetitorClass", true, 1},
        {"lgView_CompetitorClass", true, 0x20000077},
    };
    // A new store for each case, so no view or list from the case before can help the next one.
    for (const Case& c : cases) {
        StoreViews store;
        CVxView* view = c.set ? store.Subscribe(c.view, c.id)
                              : store.SubscribeWith(c.view, CParameters());
        // Asking for something unknown still yields a view. Its emptiness shows in having neither
        // columns nor rows.
        ASSERT_NE(view, nullptr) << c.view << " " << c.id;
        EXPECT_EQ(view->GetColumnCount(), 0u) << c.view << " " << std::hex << c.id;
        EXPECT_EQ(view->GetRowCount(), 0u) << c.view << " " << std::hex << c.id;
    }
}

TEST(CompetitorClassViewTest, ClassesInFirstMetOrderWithPlaceholdersUncounted) {
    StoreViews store;
    // The competitor view is opened first so that the event's lists get loaded; the class view
    // below then counts what is in the store.
    store.Subscribe("lgView_Competitors", StoreViews::kEvent);
    store.OpenEvent({MakeCompetitor(1, "1", "B", "Berg"), MakeCompetitor(2, "2", "A", "Lind"),
                     MakeCompetitor(4, "4", "B", "Dahl"),
                     MakeCompetitor(5, "", "C", CCompetitorView::kClassPlaceholder)});
    CVxView* view = store.Subscribe("lgView_CompetitorClass", StoreViews::kEvent);
    // Rows are numbered as the classes are met: B from competitor 1 gets 0, A gets 1, C gets 2.
    // The placeholder brings class C into the list but adds nothing to its count, hence "C=0"
    // below.
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(ClassTexts(*view), (std::vector<std::string>{"B=2", "A=1", "C=0"}));
}

TEST(CompetitorClassViewTest, ANewClassIsAddedThenModifiedAndItsLastCompetitorRemovesIt) {
    StoreViews store;
    store.Subscribe("lgView_Competitors", StoreViews::kRun);
    store.OpenRun({MakeCompetitor(1, "1", "A", "Berg")});
    // Both views stay open, so the kinds recorded below mix the messages of the two.
    CVxView* view = store.Subscribe("lgView_CompetitorClass", StoreViews::kRun);
    ASSERT_EQ(ClassTexts(*view), (std::vector<std::string>{"A=1"}));

    store.Kinds().clear();
    store.SendCompetitors(DM_AddCompetitor, StoreViews::kRun,
                          {MakeCompetitor(2, "2", "D", "Lind"), MakeCompetitor(3, "3", "D", "Dahl")});
    // The competitor view's added rows, then the class view: D added, then D and A modified.
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(ClassTexts(*view), (std::vector<std::string>{"A=1", "D=2"}));

    store.Kinds().clear();
    store.DeleteCompetitors(StoreViews::kRun, {1});
    // Two removals, one per view, with a modification between them: competitor 1 leaves its view,
    // and class A goes because nobody is left in it.
    EXPECT_EQ(store.Kinds(), (std::vector<int32_t>{3, 2, 3}));
    EXPECT_EQ(ClassTexts(*view), (std::vector<std::string>{"D=2"}));
    // Gone for a later subscriber too.
    CVxView* later = store.SubscribeLater("lgView_CompetitorClass", StoreViews::kRun);
    // D keeps the id 1 it got while A held 0. Ids are not closed up after a removal, so clients
    // that are already connected and later ones agree on them.
    EXPECT_EQ(RowIds(*later), (std::vector<int32_t>{1}));
}

}  // namespace
