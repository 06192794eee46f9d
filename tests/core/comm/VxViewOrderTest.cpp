/*
 * Checks which rows a view shows and in what order, and how it writes them out as JSON and XML.
 * The tests hand column and row messages to a view, then set a sort column or a filter and compare
 * the visible rows as a string of ids. OneColumnView serves most sorting tests, FilterFixture
 * gives a view with four named rows, and PosNameView is the base for most exports. Columns go in
 * before rows because the cell bytes do not say their own type.
 */
#include "core/comm/VxView.h"

#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace ViewMessages;

// A view of one column of the type and key, with one row per cell, ids 1, 2, 3 ...
struct OneColumnView {
    OneColumnView(uint8_t type, const std::string& key, const std::vector<Bytes>& cells,
                  const std::string& name = "lgView_Runs") {
        view = std::make_unique<CVxView>(name, 0, false, CParameters(), 0);
        observer.AttachView(view.get());
        ApplyColumns(*view, ColumnBlock({}, {{type, key, "Caption"}}));
        std::vector<Bytes> rows;
        for (size_t i = 0; i < cells.size(); ++i) {
            rows.push_back(Row(static_cast<int32_t>(i + 1), 0, cells[i]));
        }
        ApplyFull(*view, Update({}, rows));
    }

    std::unique_ptr<CVxView> view;
    RecordingViewObserver observer;
};

struct SortCase {
    const char* name;
    uint8_t type;
    std::string key;
    std::vector<Bytes> cells;  // rows 1, 2, 3 ...
    std::string ascending;     // visible order of the ids
    std::string descending;
};

// The largest int64, so a plain comparison already puts a missing time last when ascending and
// first when descending.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

// The values are chosen so that a wrong comparison shows. 0xFFFFFFFF must sort last as an unsigned
// number; read as -1 it would come first. Folding to lower case puts '_' (95) before 'a' (97),
// while an unfolded 'A' (65) would come before it. The start numbers compare as 10, 9 and 7, so
// "A7" comes first, and the transponder text "4" comes before "30", which a comparison of
// characters would turn round.
std::vector<SortCase> SortCases() {
    // Differences keep the order 1 2 3 in both directions, and so do the equal short numbers,
    // since ties go by row id. The literal beyond ASCII is split because "b" and "e" are
    // hexadecimal digits and would otherwise join the escape before them.
    return {
        {"dword",
         0,
         "lgHeader_Laps",
         {DWordCell(3), DWordCell(0xFFFFFFFF), DWordCell(2)},
         "3 1 2",
         "2 1 3"},
        {"integer",
         1,
         "lgHeader_Pos",
         {IntegerCell(3), IntegerCell(1), IntegerCell(2)},
         "2 3 1",
         "1 3 2"},
        {"negative integer",
         1,
         "lgHeader_Pos",
         {IntegerCell(3), IntegerCell(-1), IntegerCell(2)},
         "2 3 1",
         "1 3 2"},
        {"double",
         2,
         "lgHeader_Speed",
         {DoubleCell(2.5, "2.5"), DoubleCell(-1, "-1"), DoubleCell(10, "10")},
         "2 1 3",
         "3 1 2"},
        {"text",
         3,
         "lgHeader_Name",
         {StringCell("beta"), StringCell("Alpha"), StringCell("gamma")},
         "2 1 3",
         "3 1 2"},
        // The leading number goes first, then the text folded to lower case ('_' before 'a').
        {"text with numbers and marks",
         3,
         "lgHeader_Name",
         {StringCell("10 a"), StringCell("9 z"), StringCell("b"), StringCell("_x"),
          StringCell("A")},
         "4 5 3 2 1",
         "1 2 3 5 4"},
        // Bytes compare unsigned: a letter beyond ASCII goes after 'z'.
        {"text beyond ASCII",
         3,
         "lgHeader_Name",
         {StringCell("\xC3\x9C"
                     "ber"),
          StringCell("zeta"), StringCell("Zulu")},
         "2 3 1",
         "1 3 2"},
        {"time, no time last",
         4,
         "lgHeader_BestTm",
         {TimeCell(kNoTime, ""), TimeCell(61000000, "1:01"), TimeCell(59000000, "59")},
         "3 2 1",
         "1 2 3"},
        {"date",
         7,
         "lgHeader_Date",
         {DWordCell(20260101), DWordCell(20251231), DWordCell(20260102)},
         "2 1 3",
         "3 1 2"},
        {"date and time",
         8,
         "lgHeader_Start",
         {DWordCell(30), DWordCell(10), DWordCell(20)},
         "2 3 1",
         "1 3 2"},
        // Time differences are not sorted.
        {"difference",
         6,
         "lgHeader_Gap",
         {DiffCell(3000000, "+3"), DiffCell(1000000, "+1"), DiffCell(2000000, "+2")},
         "1 2 3",
         "1 2 3"},
        // Start numbers by the number all their digits form.
        {"start numbers",
         3,
         "lgHeader_No",
         {StringCell("10"), StringCell("9"), StringCell("A7")},
         "3 2 1",
         "1 2 3"},
        {"short numbers",
         0,
         "lgHeader_ShortNr",
         {DWordCell(0), DWordCell(0), DWordCell(0)},
         "1 2 3",
         "1 2 3"},
        // Transponders: numbers as numbers, else texts without case.
        {"transponders",
         9,
         "lgHeader_Transponder",
         {TransponderCell({30}, "30"), TransponderCell({4}, "4"), TransponderCell({}, "")},
         "3 2 1",
         "1 2 3"},
        {"transponder texts",
         9,
         "lgHeader_Transponder",
         {TransponderCell({1}, "ab-1"), TransponderCell({2}, "AA-2"), TransponderCell({3}, "ac")},
         "2 1 3",
         "3 1 2"},
    };
}

TEST(VxViewSortTest, EachTypeSortsByItsValueBothWays) {
    for (const SortCase& c : SortCases()) {
        SCOPED_TRACE(c.name);
        OneColumnView fixture(c.type, c.key, c.cells);
        fixture.view->SetSortColumn(c.key, true);
        EXPECT_EQ(VisibleOrder(*fixture.view), c.ascending);
        fixture.view->SetSortColumn(c.key, false);
        EXPECT_EQ(VisibleOrder(*fixture.view), c.descending);
    }
}

TEST(VxViewSortTest, EqualRowsGoByRowIdEveryTime) {
    OneColumnView fixture(1, "lgHeader_Laps",
                          {IntegerCell(5), IntegerCell(5), IntegerCell(1), IntegerCell(5)});
    for (const bool ascending : {true, false, true}) {
        // Rows 1, 2 and 4 hold 5 and row 3 holds 1. Descending is not ascending reversed, which
        // would give "4 2 1 3": ties keep rising ids both ways. The third pass repeats the first
        // to show that the order before a sort has no effect.
        fixture.view->SetSortColumn("lgHeader_Laps", ascending);
        EXPECT_EQ(VisibleOrder(*fixture.view), ascending ? "3 1 2 4" : "1 2 4 3");
    }
}

TEST(VxViewSortTest, EqualTextsInAResultsViewGoByPosition) {
    struct Case {
        std::string view;
        std::string secondaryKey;
    };
    for (const Case& c :
         {Case{"lgView_Results", "lgHeader_Pos"}, Case{"lgView_MergeResults", "lgHeader_Pos"},
          Case{"lgView_Competitors", "lgHeader_No"}}) {
        SCOPED_TRACE(c.view);
        CVxView view(c.view, 0, false, CParameters(), 0);
        RecordingViewObserver observer;
        observer.AttachView(&view);
        // The secondary column is a text column here, so its digits decide.
        ApplyColumns(view,
                     ColumnBlock({}, {{3, "lgHeader_Name", "Name"}, {3, c.secondaryKey, "S"}}));
        // The names are equal when case is ignored, so the second column decides: 3, 1 and 2 for
        // rows 1, 2 and 3 give "2 3 1".
        ApplyFull(view, Update({}, {Row(1, 0, Cat({StringCell("Team"), StringCell("3")})),
                                    Row(2, 0, Cat({StringCell("team"), StringCell("1")})),
                                    Row(3, 0, Cat({StringCell("Team"), StringCell("2")}))}));
        view.SetSortColumn("lgHeader_Name", true);
        EXPECT_EQ(VisibleOrder(view), "2 3 1");
    }
    // With an integer position column its value decides.
    CVxView view("lgView_Results", 0, false, CParameters(), 0);
    RecordingViewObserver observer;
    observer.AttachView(&view);
    ApplyColumns(view, ColumnBlock({}, {{3, "lgHeader_Name", "Name"}, {1, "lgHeader_Pos", "Pos"}}));
    // Compared as characters "12" would come before "2", and by row id row 1 would come first; as
    // numbers 2 comes before 12.
    ApplyFull(view, Update({}, {Row(1, 0, Cat({StringCell("X"), IntegerCell(12)})),
                                Row(2, 0, Cat({StringCell("x"), IntegerCell(2)}))}));
    view.SetSortColumn("lgHeader_Name", true);
    EXPECT_EQ(VisibleOrder(view), "2 1");
}

TEST(VxViewSortTest, AnUnknownSortKeyLeavesTheRowsUnsorted) {
    OneColumnView fixture(1, "lgHeader_Pos", {IntegerCell(3), IntegerCell(1)});
    fixture.view->SetSortColumn("lgHeader_None", true);
    EXPECT_EQ(fixture.view->GetSortColumnIndex(), -1);
    // Sorting by the cells would give "2 1", so "1 2" shows that the rows stay in the order in
    // which they were sent.
    EXPECT_EQ(VisibleOrder(*fixture.view), "1 2");
}

TEST(VxViewSortTest, UpdatesKeepTheRowsSorted) {
    OneColumnView fixture(1, "lgHeader_Pos", {IntegerCell(3), IntegerCell(1)});
    CVxView& view = *fixture.view;
    view.SetSortColumn("lgHeader_Pos", true);
    // The value 2 falls between 1 and 3, so the new row lands in the middle without another call
    // to SetSortColumn. The later change of row 2 from 1 to 9 moves it from first to last.
    ApplyAdded(view, Update({}, {Row(3, 0, IntegerCell(2))}));
    EXPECT_EQ(VisibleOrder(view), "2 3 1");
    ApplyModified(view, Update({}, {Row(2, 0, IntegerCell(9))}));
    EXPECT_EQ(VisibleOrder(view), "3 1 2");
}

// " 10" < "!" < "9" < " 10": texts with and without leading numbers compare in a circle. The
// sort ends and keeps every row once.
TEST(VxViewSortTest, AnInconsistentTransponderOrderKeepsEveryRow) {
    std::vector<Bytes> cells;
    const char* texts[] = {" 10", "!", "9", "a", "5", "", "0", "B", " 7", "10"};
    // Ten texts thirty times give 300 rows, many of them equal. Standard sort functions require a
    // consistent order and have undefined behaviour without one, so this test matters whenever the
    // view's sort is changed.
    for (int round = 0; round < 30; ++round) {
        for (const char* text : texts) {
            cells.push_back(TransponderCell({}, text));
        }
    }
    OneColumnView fixture(9, "lgHeader_Transponder", cells);
    for (const bool ascending : {true, false}) {
        fixture.view->SetSortColumn("lgHeader_Transponder", ascending);
        std::vector<int32_t> ids = Ids(fixture.view->GetVisibleRows());
        // The sorted ids run from 1 to 300 without a gap exactly when no row is missing or
        // doubled.
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), cells.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(ids[i], static_cast<int32_t>(i + 1));
        }
    }
}

// ---- Filters ----

struct FilterFixture {
    // Private by default, because a shared view refuses a filter.
    explicit FilterFixture(bool isPrivate = true) : fixture("lgView_Competitors", isPrivate) {
        ApplyFull(
            *fixture.view,
            Update({}, {PosNameView::MakeRow(1, 1, "Anna"), PosNameView::MakeRow(2, 2, "Dan"),
                        PosNameView::MakeRow(3, 3, "Bob"), PosNameView::MakeRow(4, 4, "an")}));
    }
    PosNameView fixture;
};

TEST(VxViewFilterTest, TheFourModesWithAndWithoutSubstring) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        int32_t mode;
        bool substring;
        std::string visible;
    };
    // "an" as a substring finds "Anna", "Dan" and "an", as case is ignored; as a whole text it
    // finds row 4 alone. With "Dan" and "3", row 2 matches the name and row 3 the position, so
    // mode 0 shows nothing, mode 1 shows 2 and 3, and mode 3 the other two. When the sole key
    // names no column, no entries are left: "all match" then holds for every row and "one matches"
    // for none.
    const std::vector<Case> cases = {
        {{"lgHeader_Name"}, {"an"}, 1, true, "1 2 4"},
        {{"lgHeader_Name"}, {"an"}, 1, false, "4"},
        {{"lgHeader_Name"}, {"an"}, 2, true, "3"},
        {{"lgHeader_Name"}, {"an"}, 2, false, "1 2 3"},
        {{"lgHeader_Name"}, {"Bob"}, 0, false, "3"},
        {{"lgHeader_Name"}, {"Bob"}, 3, true, "1 2 4"},
        // Several entries: all must match (0), one (1), one must fail (2), none may match (3).
        {{"lgHeader_Name", "lgHeader_Pos"}, {"Dan", "2"}, 0, false, "2"},
        {{"lgHeader_Name", "lgHeader_Pos"}, {"Dan", "3"}, 0, false, ""},
        {{"lgHeader_Name", "lgHeader_Pos"}, {"Dan", "3"}, 1, false, "2 3"},
        {{"lgHeader_Name", "lgHeader_Pos"}, {"Dan", "2"}, 2, false, "1 3 4"},
        {{"lgHeader_Name", "lgHeader_Pos"}, {"Dan", "3"}, 3, false, "1 4"},
        // A key that names no column takes no part.
        {{"lgHeader_None"}, {"x"}, 0, false, "1 2 3 4"},
        {{"lgHeader_None"}, {"x"}, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0] + " mode " + std::to_string(c.mode) +
                     (c.substring ? " substring" : ""));
        FilterFixture filter;
        CVxView& view = *filter.fixture.view;
        EXPECT_TRUE(view.SetFilter(c.keys, c.values, c.mode, c.substring));
        EXPECT_EQ(VisibleOrder(view), c.visible);
    }
}

TEST(VxViewFilterTest, LaterUpdatesPassThroughTheFilter) {
    FilterFixture filter;
    CVxView& view = *filter.fixture.view;
    view.SetFilter({"lgHeader_Name"}, {"an"}, 1, true);
    ApplyAdded(view, Update({}, {PosNameView::MakeRow(5, 5, "Hannah"),
                                 PosNameView::MakeRow(6, 6, "Eve")}));
    EXPECT_EQ(VisibleOrder(view), "1 2 4 5");
    ApplyModified(view, Update({}, {PosNameView::MakeRow(2, 2, "Dave")}));
    EXPECT_EQ(VisibleOrder(view), "1 4 5");
    // Row 3 was hidden and now matches through "Dean". With no sort column set it joins at the end
    // rather than at its old place, hence "1 4 5 3".
    ApplyModified(view, Update({}, {PosNameView::MakeRow(3, 3, "Bobby Dean")}));
    EXPECT_EQ(VisibleOrder(view), "1 4 5 3");
    // A full view replaces the rows but not the filter: row 6 was hidden as "Eve" and is shown now
    // that its name is "Evan".
    ApplyFull(view,
              Update({}, {PosNameView::MakeRow(1, 1, "Anna"), PosNameView::MakeRow(6, 6, "Evan")}));
    EXPECT_EQ(VisibleOrder(view), "1 6");
}

TEST(VxViewFilterTest, ASharedViewTakesNoFilter) {
    FilterFixture filter(false);
    CVxView& view = *filter.fixture.view;
    EXPECT_FALSE(view.SetFilter({"lgHeader_Name"}, {"Bob"}, 0, false));
    EXPECT_FALSE(view.IsFilterActive());
    EXPECT_EQ(VisibleOrder(view), "1 2 3 4");
    // Here the view is private and the mode is what gets refused: 4 lies outside 0 to 3.
    FilterFixture otherMode;
    EXPECT_FALSE(otherMode.fixture.view->SetFilter({"lgHeader_Name"}, {"Bob"}, 4, false));
}

TEST(VxViewFilterTest, ClearingTheFilterShowsEveryRowSortedWithoutGroupRows) {
    PosNameView fixture("lgView_Competitors", true, 1);
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({{1, "A"}},
                           {PosNameView::MakeRow(4, 1, "d", 1), PosNameView::MakeRow(2, 3, "b", 1),
                            PosNameView::MakeRow(3, 2, "c", 1)}));
    // Positions 1, 2 and 3 belong to rows 4, 3 and 2, so the ids fall inside the group, after the
    // spacer and the header of group 1.
    view.SetSortColumn("lgHeader_Pos", true);
    EXPECT_EQ(VisibleOrder(view), "s h1 4 3 2");
    view.SetFilter({"lgHeader_Name"}, {"c"}, 0, false);
    EXPECT_EQ(VisibleOrder(view), "s h1 3");
    // Clearing keeps the sort by position but drops "s" and "h1", so the list does not return to
    // what it was before the filter.
    view.ClearFilter();
    EXPECT_FALSE(view.IsFilterActive());
    EXPECT_EQ(VisibleOrder(view), "4 3 2");
}

// ---- Export ----

TEST(VxViewExportTest, JsonHoldsTheColumnKeysAndTheRowTexts) {
    PosNameView fixture;
    ApplyFull(*fixture.view, Update({}, {PosNameView::MakeRow(1, 1, "Blue Team")}));
    // The result is a fragment without surrounding braces, so a caller has to add them to get a
    // JSON object.
    EXPECT_EQ(fixture.view->ExportJson(),
              "\"columns\":[\"_Pos\",\"_Name\"],\n"
              "\"rows\":[\n"
              "[\"1\",\"Blue Team\"]\n"
              "]");
}

TEST(VxViewExportTest, JsonEscapesQuotesAndDropsTheKeyPrefixesEverywhere) {
    PosNameView fixture;
    // The prefix is cut from cell texts as well as from keys: "lgLabel_X" becomes "_X". Quotes and
    // backslashes each get a backslash before them.
    ApplyFull(*fixture.view, Update({}, {PosNameView::MakeRow(1, 1, "say \"hi\" \\ lgLabel_X"),
                                         PosNameView::MakeRow(2, 2, "")}));
    EXPECT_EQ(fixture.view->ExportJson(),
              "\"columns\":[\"_Pos\",\"_Name\"],\n"
              "\"rows\":[\n"
              "[\"1\",\"say \\\"hi\\\" \\\\ _X\"],\n"
              "[\"2\",\"\"]\n"
              "]");
    CVxView empty("lgView_Runs", 0, false, CParameters(), 0);
    EXPECT_EQ(empty.ExportJson(), "\"columns\":[],\n\"rows\":[\n]");
}

TEST(VxViewExportTest, XmlIsOneTableElementWithEscapedTexts) {
    PosNameView fixture;
    ApplyFull(*fixture.view, Update({}, {PosNameView::MakeRow(1, 1, "Blue Team"),
                                         PosNameView::MakeRow(2, 2, "\"Red\" <&>")}));
    // Column keys serve as attribute names and keep their prefix, unlike in JSON. The values are
    // captions in the columns element and cell texts in the rows.
    EXPECT_EQ(fixture.view->ExportXml(),
              "<table><columns lgHeader_Pos=\"Pos\" lgHeader_Name=\"Name\" />"
              "<row lgHeader_Pos=\"1\" lgHeader_Name=\"Blue Team\" />"
              "<row lgHeader_Pos=\"2\" lgHeader_Name=\"&quot;Red&quot; &lt;&amp;&gt;\" />"
              "</table>");
}

TEST(VxViewExportTest, ExportsFollowTheVisibleRowsGroupRowsIncluded) {
    PosNameView fixture("lgView_Results", false, 1);
    // Grouping puts a spacer and a header before the row, and each is exported as a row with one
    // empty text per column.
    ApplyFull(*fixture.view, Update({{1, "A"}}, {PosNameView::MakeRow(1, 1, "x", 1)}));
    EXPECT_EQ(fixture.view->ExportJson(),
              "\"columns\":[\"_Pos\",\"_Name\"],\n"
              "\"rows\":[\n"
              "[\"\",\"\"],\n"
              "[\"\",\"\"],\n"
              "[\"1\",\"x\"]\n"
              "]");
}

}  // namespace
