/*
 * These tests check how printed tables turn the rows of a results view into pages. The first two
 * work on the bare row rule, which maps a printed row and page to a view row and counts pages. The
 * rest go through a fixture that supplies the connection and a fake designer window, open a view
 * on a table, deliver columns and sometimes rows by hand, and then read the table's public state.
 * Order matters in them: sort and profile settings have to be in place before the view is opened,
 * because arriving columns act on them at once.
 */
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/Table.h"
#include "console/printing/TableRowRule.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ViewMessages;

// A page holds rowsPerTable rows for the parent and as many again for each child table. With 55
// rows, 10 a table and two children that makes 30, so page 2 starts at view row 30 and its child 1
// at 30 + 10 = 40. Reversed tables count down from rows - 1: child 1 of a 25-row view starts at 24
// - 10 = 14.
TEST(TableRowRuleTest, PrintedRowsMapToViewRowsOverPagesAndChildTables) {
    // The fields up to reversed set up the rule, page and printedRow are the question put to it,
    // and viewRow is the expected answer. Pages count from 1 while rows and childIndex count from
    // 0, childIndex 0 being the parent table itself.
    struct Case {
        int32_t rows, perTable, start, children, pageIndex, childIndex;
        bool reversed;
        int32_t page, printedRow;
        int64_t viewRow;
    };
    const Case cases[] = {
        // 55 rows, 10 a table, two child tables: 0-9, 10-19, 20-29 on page 1, then 30-54.
        {55, 10, 0, 2, 0, 0, false, 1, 0, 0},
        {55, 10, 0, 2, 0, 0, false, 1, 9, 9},
        {55, 10, 0, 2, 0, 1, false, 1, 0, 10},
        {55, 10, 0, 2, 0, 2, false, 1, 9, 29},
        {55, 10, 0, 2, 0, 0, false, 2, 0, 30},
        {55, 10, 0, 2, 0, 1, false, 2, 0, 40},
        {55, 10, 0, 2, 0, 2, false, 2, 4, 54},
        {55, 10, 0, 2, 0, 2, false, 2, 5, 55},  // past the rows: an empty cell
        // 25 rows from the last: 24 down to 15 on page 1, the child table going on from 14.
        {25, 10, 0, 0, 0, 0, true, 1, 0, 24},
        {25, 10, 0, 0, 0, 0, true, 1, 9, 15},
        {25, 10, 0, 1, 0, 1, true, 1, 0, 14},
        // A start row shifts every table.
        {40, 10, 3, 0, 0, 0, false, 1, 0, 3},
        {40, 10, 3, 0, 0, 0, false, 2, 0, 13},
        // A view that fits shows the same rows on every page.
        {6, 10, 0, 0, 0, 0, false, 3, 0, 0},
        {10, 10, 0, 0, 0, 0, false, 2, 9, 9},
        // An object of a screen's own list counts its pages from its own.
        {50, 10, 0, 0, 2, 0, false, 3, 0, 0},
        {50, 10, 0, 0, 2, 0, false, 4, 1, 11},
        {1, 10, 0, 0, 0, 0, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // A new rule for each case keeps a field set by one case from leaking into the next.
        CTableRowRule rule;
        rule.rows = c.rows;
        rule.rowsPerTable = c.perTable;
        rule.startRow = c.start;
        rule.childCount = c.children;
        rule.pageIndex = c.pageIndex;
        rule.childIndex = c.childIndex;
        // The parent's table size is a separate field of the rule. The cases give parent and
        // children the same size, so the offset of a child is a plain multiple of perTable.
        rule.parentRowsPerTable = c.perTable;
        rule.reversed = c.reversed;
        EXPECT_EQ(rule.ViewRow(c.printedRow, c.page), c.viewRow)
            << c.rows << " rows, child " << c.childIndex << ", page " << c.page << ", row "
            << c.printedRow;
    }
}

// The division rounds up: 30 rows at 10 a table with two children fill one page, and 31 need a
// second. A start row shrinks what a table is counted to show, so 20 rows with 10 a table and a
// start of 5 give 20 / (10 - 5) = 4 pages. When that difference, or the table size itself, leaves
// nothing to divide by, the answer is one page.
TEST(TableRowRuleTest, PageCountDividesTheRowsByThoseAPageShows) {
    struct Case {
        int32_t rows, perTable, start, children, pages;
    };
    const Case cases[] = {
        {55, 10, 0, 2, 2},
        {2, 10, 0, 0, 1},
        {25, 10, 0, 0, 3},
        {30, 10, 0, 2, 1},
        {31, 10, 0, 2, 2},
        {20, 10, 5, 0, 4},
        {20, 10, 10, 0, 1},  // a start row at the rows per
                             // table: one page, no division
                             // by zero
        {20, 10, 12, 0, 1},  // beyond them
        {20, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CTableRowRule rule;
        rule.rows = c.rows;
        rule.rowsPerTable = c.perTable;
        rule.startRow = c.start;
        rule.childCount = c.children;
        EXPECT_EQ(rule.PageCount(), c.pages)
            << c.rows << " rows, R " << c.perTable << ", s " << c.start << ", K " << c.children;
    }
}

class TableViewTest : public ::testing::Test {
protected:
    // The context holds plain pointers to fixture members. The tests keep their tables as locals,
    // so the tables are gone before the members they point to.
    CDrawObjectContext Context() {
        CDrawObjectContext context;
        context.comm = &m_rm.Comm();
        context.owner = &m_designer;
        return context;
    }

    // Opens the view for run 5 and delivers its columns.
    CVxView* Open(CTable& table, const std::string& name, const std::vector<Column>& columns,
                  CParameters parameters = CParameters("UniqueID", int32_t{5})) {
        // The view is opened first and its columns are applied afterwards, as two steps, so a
        // table sees the columns arrive at a view it already has.
        table.OpenView(name, parameters);
        CVxView* view = table.GetView();
        // A fatal assertion cannot be used in a function that returns a value, so a missing view
        // is passed back as null and the caller has to check for it before using the pointer.
        if (view != nullptr) {
            ApplyColumns(*view, ColumnBlock({}, columns));
        }
        return view;
    }

    // Row numbers start at 1 in every call, so a later call with a larger count covers the earlier
    // rows again and the view ends with count rows. The three cells follow the column order of
    // PosClassName: a number, then two texts. Change one and the other has to change with it.
    static void Rows(CVxView& view, int count) {
        std::vector<Bytes> rows;
        for (int n = 1; n <= count; ++n) {
            rows.push_back(Row(n, 0,
                               Cat({DWordCell(static_cast<uint32_t>(n)), StringCell("lgClass"),
                                    StringCell("Driver")})));
        }
        ApplyFull(view, Update({}, rows));
    }

    static std::vector<Column> PosClassName() {
        return {{0, "lgHeader_Pos", "Pos"},
                {3, "lgHeader_Class", "Class"},
                {3, "lgHeader_Name", "Name"}};
    }

    // Builds a column already tied to a view column by its key, as a table has when its columns
    // were set up before the view opened.
    static CTableColumn Bound(const std::string& key, const std::string& display = {}) {
        CTableColumn column;
        column.key = key;
        column.displayText = display;
        return column;
    }

    RMCommFixture m_rm;
    FakeDesignerWindow m_designer;
};

// Traces how the table's own sort type and the caller's are combined for a results view. Without a
// caller's per-class type (2 or 3) the table's value simply wins, and -1 leaves the caller's
// alone. When the caller asks per class, the answer stays per class: 0 becomes 2, 1 becomes 3,
// while 2 and 3 stay, and an unknown 7 falls back to 2. Other views, here lgView_Race, are sent no
// sort type from the table.
TEST_F(TableViewTest, AResultsTableAsksForItsSortTypePerClassWhenTheCallerDoes) {
    struct Case {
        std::string view;
        int32_t tableSortType;
        std::string asked;  // the caller's SortType, empty when absent
        std::string sent;   // the view's SortType, empty when absent
    };
    const Case cases[] = {
        {"lgView_Results", -1, "", ""},  {"lgView_Results", -1, "2", "2"},
        {"lgView_Results", 0, "", "0"},  {"lgView_Results", 1, "", "1"},
        {"lgView_Results", 0, "1", "0"}, {"lgView_Results", 3, "1", "3"},
        {"lgView_Results", 0, "2", "2"}, {"lgView_Results", 2, "3", "2"},
        {"lgView_Results", 1, "2", "3"}, {"lgView_Results", 3, "2", "3"},
        {"lgView_Results", 7, "2", "2"}, {"lgView_Race", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view + " " + std::to_string(c.tableSortType) + " " + c.asked);
        CTable table(Context());
        table.sortType = c.tableSortType;
        CParameters parameters("UniqueID", int32_t{5});
        // The parameter is left out altogether rather than set to an empty text, so the cases with
        // an empty asked value really cover a caller that says nothing.
        if (!c.asked.empty()) {
            parameters.SetString("SortType", c.asked);
        }
        table.OpenView(c.view, parameters);
        ASSERT_NE(table.GetView(), nullptr);
        EXPECT_EQ(table.GetView()->GetParameters().GetStringValue("SortType"), c.sent);
        EXPECT_EQ(table.runId, 5);
    }
}

// A run is given by the UniqueID parameter. Without it no view is opened, yet the view name is
// remembered, which lets a later call with an empty name and a run open the same view.
TEST_F(TableViewTest, WithoutARunTheTableHasNoViewAndDrawsNoRows) {
    CTable table(Context());
    table.OpenView("lgView_Results", CParameters());
    EXPECT_EQ(table.GetView(), nullptr);
    EXPECT_EQ(table.viewName, "lgView_Results");
    EXPECT_EQ(table.GetPageCount(), 0);

    Open(table, "", PosClassName());
    ASSERT_NE(table.GetView(), nullptr);
    EXPECT_EQ(table.viewName, "lgView_Results") << "an empty name keeps the table's";
    table.CloseView();
    EXPECT_EQ(table.GetView(), nullptr);
}

// The caller's request to sort by class, through SortType 2 or 3 or through SortByClass, beats the
// table's own sortColumn. SortType 1 does not, so column 2 still wins there. With neither, -1
// falls back to the position column. A table with an external view picks no sort column at all,
// but still finds its position column.
TEST_F(TableViewTest, ArrivingColumnsChooseTheSortColumn) {
    struct Case {
        std::string sortType;
        std::string sortByClass;
        int32_t tableSortColumn;
        bool external;
        std::string sortedOn;
    };
    const Case cases[] = {
        {"", "", -1, false, "lgHeader_Pos"},
        {"", "", 2, false, "lgHeader_Name"},
        {"2", "", 2, false, "lgHeader_Class"},
        {"3", "", -1, false, "lgHeader_Class"},
        {"1", "", 2, false, "lgHeader_Name"},
        {"", "1", -1, false, "lgHeader_Class"},
        {"", "", -1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortType + "/" + c.sortByClass + "/" + std::to_string(c.tableSortColumn));
        CTable table(Context());
        // Both fields have to be set before Open, since the sort column is chosen while the
        // columns are being applied.
        table.sortColumn = c.tableSortColumn;
        table.externalView = c.external ? 1 : 0;
        CParameters parameters("UniqueID", int32_t{5});
        if (!c.sortType.empty()) {
            parameters.SetString("SortType", c.sortType);
        }
        if (!c.sortByClass.empty()) {
            parameters.SetString("SortByClass", c.sortByClass);
        }
        CVxView* view = Open(table, "lgView_Race", PosClassName(), parameters);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetSortColumnName(), c.sortedOn);
        EXPECT_EQ(table.sortColumnName, c.sortedOn);
        EXPECT_EQ(table.positionColumn, 0);
    }
}

// The view has two runs and the table was laid out for three. Columns of runs that exist take the
// view's heading, and the third loses its key and text but keeps its slot, so the indexes of the
// other columns do not move.
TEST_F(TableViewTest, MergeResultsLoseColumnsOfRunsTheViewLacks) {
    CTable table(Context());
    table.Columns() = {Bound("lgHeader_Pos"), Bound("lgHeader_RunName1", "Heat 1"),
                       Bound("lgHeader_RunName2", "Heat 2"), Bound("lgHeader_RunName3", "Heat 3")};
    Open(table, "lgView_MergeResults",
         {{0, "lgHeader_Pos", "Pos"},
          {3, "lgHeader_RunName1", "Heat A"},
          {3, "lgHeader_RunName2", "Heat B"}});
    EXPECT_EQ(table.Columns()[1].key, "lgHeader_RunName1");
    EXPECT_EQ(table.Columns()[1].displayText, "Heat A");
    EXPECT_EQ(table.Columns()[2].key, "lgHeader_RunName2");
    EXPECT_EQ(table.Columns()[3].key, "");
    EXPECT_EQ(table.Columns()[3].displayText, "");
}

// An arriving column always updates title, while displayText, the text a user may have edited, is
// overwritten unless UseDisplayAs is on. RefreshTitles ignores that setting and overwrites it in
// both passes.
TEST_F(TableViewTest, EditedHeaderTextsSurviveNewColumnsOnlyWithDisplayAs) {
    for (const int useDisplayAs : {0, 1}) {
        SCOPED_TRACE(useDisplayAs);
        // Each pass has its own profile, written before the table is opened, because the setting
        // is consulted when columns arrive.
        TestProfile profile;
        profile.Profile().WriteProfileInt("Modules\\PrintPrev\\UseDisplayAs", "UseDisplayAs",
                                          useDisplayAs);
        CTable table(Context());
        table.Columns() = {Bound("lgHeader_Pos", "Place"), Bound("lgHeader_Gone", "Kept")};
        Open(table, "lgView_Race", PosClassName());
        EXPECT_EQ(table.Columns()[0].title, "Pos");
        EXPECT_EQ(table.Columns()[0].displayText, useDisplayAs != 0 ? "Place" : "Pos");
        EXPECT_EQ(table.Columns()[1].displayText, "Kept") << "no view column, no change";

        table.Columns()[0].displayText = "Place";
        table.RefreshTitles();
        EXPECT_EQ(table.Columns()[0].displayText, "Pos") << "refreshing the titles takes them";
    }
}

// Each added column takes the next key from a list that depends on the kind of view. Both expected
// lists are nine long and end in empty keys, which stand for columns added after the known keys
// have run out.
TEST_F(TableViewTest, NewColumnsTakeTheKeysOfQualifyingAndRaceTables) {
    const std::vector<std::string> qualify = {
        "lgHeader_Pos",     "lgHeader_No",     "lgHeader_Name",
        "lgHeader_BestSpd", "lgHeader_In_Lap", "lgHeader_2nd_Spd",
        "lgHeader_LastSpd", "lgHeader_Diff",   ""};
    const std::vector<std::string> race = {"lgHeader_Pos",
                                           "lgHeader_No",
                                           "lgHeader_Name",
                                           "lgHeader_Laps",
                                           "lgHeader_Diff",
                                           "lgHeader_BestSpd",
                                           "lgHeader_SincePit",
                                           "",
                                           ""};
    std::vector<Column> columns;
    for (const char* key : {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_BestSpd",
                            "lgHeader_In_Lap", "lgHeader_2nd_Spd", "lgHeader_LastSpd",
                            "lgHeader_Diff", "lgHeader_Laps", "lgHeader_SincePit"}) {
        // The prefix "lgHeader_" is nine characters long, so substr(9) leaves the heading, "Pos"
        // for "lgHeader_Pos".
        columns.push_back({3, key, std::string(key).substr(9)});
    }
    columns[0].format = 1;  // right
    columns[0].width = 33;
    columns[1].format = 0;  // left
    columns[2].format = 2;  // centre
    // The first three keys are the same in both lists and sit at the same indexes in the view, so
    // the checks on width and alignment below hold for both kinds of view.
    for (const auto& [name, keys] : {std::pair{std::string("lgView_Qualify"), qualify},
                                     std::pair{std::string("lgView_Race"), race}}) {
        SCOPED_TRACE(name);
        CTable table(Context());
        Open(table, name, columns);
        for (size_t n = 0; n < keys.size(); ++n) {
            table.AddFirstColumn(-1, 0);
        }
        ASSERT_EQ(table.Columns().size(), keys.size());
        for (size_t n = 0; n < keys.size(); ++n) {
            EXPECT_EQ(table.Columns()[n].key, keys[n]) << n;
        }
        EXPECT_EQ(table.Columns()[0].displayText, "Pos");
        EXPECT_EQ(table.Columns()[0].width, 33);
        EXPECT_EQ(table.Columns()[0].headerAlignment, CTableColumn::kRight);
        EXPECT_EQ(table.Columns()[0].dataAlignment, CTableColumn::kRight);
        EXPECT_EQ(table.Columns()[2].dataAlignment, CTableColumn::kCentre);
        EXPECT_EQ(table.Columns()[1].dataAlignment, CTableColumn::kLeft);
        EXPECT_EQ(table.Columns()[8].width, 100) << "an unbound column keeps its defaults";
    }

    // A table that follows the current run can change its view later, and a column added to it
    // gets no key, even though the view here offers lgHeader_Pos.
    CTable following(Context());
    Open(following, "lgView_Race", columns);
    following.followCurrentRun = 1;
    following.AddFirstColumn(-1, 0);
    EXPECT_EQ(following.Columns()[0].key, "") << "a table following the current run is left";
}

// A table reports 0 when it needs no pages of its own, which differs from the row rule: a single
// row gives 0 here, where the rule answers 1 at the least in its own cases.
TEST_F(TableViewTest, PagesFollowTheViewsRowsAndChildTables) {
    CTable table(Context());
    table.rowsPerTable = 10;
    CVxView* view = Open(table, "lgView_Race", PosClassName());
    ASSERT_NE(view, nullptr);
    Rows(*view, 1);
    EXPECT_EQ(table.GetPageCount(), 0) << "one row";
    Rows(*view, 2);
    EXPECT_EQ(table.GetPageCount(), 1);
    EXPECT_EQ(m_designer.repages, 2) << "the designer repages when rows arrive";
    Rows(*view, 55);
    // With two children a page takes 30 of the 55 rows, hence two pages. Child 1 on page 2 starts
    // at 30 + 10 = 40, although no view was ever opened on the child itself.
    CTable* first = table.AddChild({400, 100});
    table.AddChild({700, 100});
    EXPECT_EQ(table.GetPageCount(), 2);
    EXPECT_EQ(first->GetPageCount(), 0) << "child tables need no pages of their own";
    EXPECT_EQ(first->GetViewRow(0, 2), 40) << "a child table reads its parent's view";
    // The start row now equals rowsPerTable, the case in which the rule answers one page instead
    // of dividing by zero.
    table.startRow = 10;
    EXPECT_EQ(table.GetPageCount(), 1) << "nothing left to divide by";
    table.startRow = 0;
    table.spreadOverPages = 0;
    EXPECT_EQ(table.GetPageCount(), 0);
    table.spreadOverPages = 1;
    table.verticalLayout = 1;
    EXPECT_EQ(table.GetPageCount(), 0);
}

// A child copies its parent's settings when it is added and again on RefreshChildren, so a change
// to the parent is not seen by the child until then. Place is left out of the copy: the child
// stays at 400 while its parent lies at 120.
TEST_F(TableViewTest, ChildTablesFollowTheirParentAtTheirOwnPlace) {
    CTable table(Context());
    table.MoveTo({120, 100});
    table.Columns() = {Bound("lgHeader_Pos", "Pos")};
    table.rowHeight = 18;
    table.titleShown = 0;
    CTable* child = table.AddChild({400, 100});
    EXPECT_EQ(child->GetParent(), &table);
    EXPECT_EQ(child->GetChildIndex(), 1);
    EXPECT_TRUE(child->IsTransient());
    EXPECT_FALSE(child->IsResultTable());
    EXPECT_EQ(child->titleShown, 1) << "title shown is not copied";

    table.rowHeight = 24;
    table.Columns().push_back(Bound("lgHeader_Name", "Name"));
    table.RefreshChildren();
    EXPECT_EQ(child->rowHeight, 24);
    EXPECT_EQ(child->Columns().size(), 2u);
    EXPECT_EQ(child->GetX(), 400);

    table.viewName = "lgView_LapTimes";
    EXPECT_FALSE(table.IsResultTable());
    table.viewName = "lgView_Results";
    EXPECT_TRUE(table.IsResultTable());
}

// Creation goes through the factory's registry, which outlives a single test, so the kind is
// registered at the start and taken out again at the end.
TEST_F(TableViewTest, TablesAreMadeByTheirKindWithAFirstColumnOnlyFromATool) {
    CTable::Register();
    CDrawObjectContext context = Context();
    context.madeWithTool = true;
    // The 5 of this selection comes back as the table's run and the leading 1 as its selected
    // column.
    context.dataSelection = {1, 5, -1, 0};
    std::unique_ptr<CDrawObject> made = CDrawObjectFactory::Create(CDrawObject::kTable, context);
    const auto* table = dynamic_cast<const CTable*>(made.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRect(), (ZRect{0, 0, 200, 100}));
    EXPECT_EQ(table->Columns().size(), 1u);
    EXPECT_EQ(table->runId, 5) << "the screen's run";
    EXPECT_EQ(table->selectedColumn, 1);

    context.madeWithTool = false;
    // Assigning to made destroys the first table, so the pointer taken from it above must not be
    // used from here on.
    made = CDrawObjectFactory::Create(CDrawObject::kTable, context);
    EXPECT_TRUE(dynamic_cast<const CTable&>(*made).Columns().empty()) << "a record brings its own";
    CDrawObjectFactory::Unregister(CDrawObject::kTable);
}

// The same notice is sent twice. It does nothing until followCurrentRun is set and a run has been
// loaded; then the table takes over the run's id and name and opens its view with that id as
// UniqueID.
TEST_F(TableViewTest, ATableFollowingTheCurrentRunTakesItsView) {
    CTable table(Context());
    table.viewName = "lgView_Race";
    table.OnCurrentRunChanged();
    EXPECT_EQ(table.GetView(), nullptr) << "a table that does not follow stays as it is";
    EXPECT_EQ(table.runId, -1);

    m_rm.Load();
    table.followCurrentRun = 1;
    table.OnCurrentRunChanged();
    EXPECT_EQ(table.runId, static_cast<int32_t>(RMCommFixture::kRun));
    EXPECT_FALSE(table.runName.empty());
    ASSERT_NE(table.GetView(), nullptr);
    EXPECT_EQ(table.GetView()->GetParameters().GetStringValue("UniqueID"),
              std::to_string(table.runId));
}

// The title is set after the view is open, so the rows that arrive next are what clears it. The
// notice that the view is gone is delivered by hand and must make the table drop its pointer.
TEST_F(TableViewTest, AViewThatGoesAwayLeavesTheTableWithout) {
    CTable table(Context());
    CVxView* view = Open(table, "lgView_Race", PosClassName());
    ASSERT_NE(view, nullptr);
    table.title = "Heat 1";
    Rows(*view, 3);
    EXPECT_EQ(table.title, "") << "the next drawing takes the title again";
    table.OnViewDestroyed(view);
    EXPECT_EQ(table.GetView(), nullptr);
}

}  // namespace
