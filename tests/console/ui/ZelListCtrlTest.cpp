// The list control on screen: header clicks sorting with the selection kept, column sets read
// back by a second list, find-next, the header menu and the column chooser, painting only what
// shows, and rows dragged onto another list and a tree.
#include "console/ui/UTF8ListBox.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelColumnDialog.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelTreeCtrl.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/kit/TestProfile.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidgetItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Ids given to AddColumn, which stay the same whatever position a column has on screen.
// GetHeaderItemData turns a position into one of them, and sorting and hiding also use them.
constexpr int kNumber = 1;
constexpr int kName = 2;
constexpr int kRowNumber = -1;

// The id identifies the record and is what the list uses to find selected rows again after a sort.
// The number is what the "No" column shows.
struct Competitor {
    int id;
    int number;
    std::string name;
};

// A virtual list of competitors that notes what it is asked and what the drag protocol calls.
class RaceList : public CZelListCtrl {
public:
    // All views of a test write to the same calls vector, so the order of events between them can
    // be compared. It is held by reference and must outlive the list.
    RaceList(std::string name, std::vector<std::string>& calls, QWidget* parent)
        : CZelListCtrl(parent), m_name(std::move(name)), m_calls(calls) {
        AddColumn(kNumber, "No", "lgHeader_No", "Competitor", LVCFMT_RIGHT, 50, true);
        AddColumn(kName, "Name", "lgHeader_Name", "Competitor", LVCFMT_LEFT, 140, true);
        // The last argument says whether a column shows by default. Best is the one left out, so a
        // fresh list has No, Name and # at positions 0, 1 and 2.
        AddColumn(3, "Best", "lgHeader_Best", "Times", LVCFMT_RIGHT, 70, false);
        AddColumn(kRowNumber, "#", "lgHeader_Position", "", LVCFMT_RIGHT, 30, true);
    }

    void SetRows(std::vector<Competitor> rows) {
        // The rows must be stored before the count is announced, because FillItem indexes them as
        // soon as the list asks for a cell.
        m_rows = std::move(rows);
        SetItemCount(static_cast<int>(m_rows.size()));
    }
    const std::vector<Competitor>& Rows() const { return m_rows; }

    bool FillItem(ZListItem& item) const override {
        askedRows.insert(item.item);
        const Competitor& row = m_rows[static_cast<size_t>(item.item)];
        // The sub-item is a position, so it is translated into the column id first; after a column
        // is hidden the same position holds another column.
        switch (GetHeaderItemData(item.subItem)) {
            case kNumber:
                item.text = std::to_string(row.number);
                break;
            case kName:
                item.text = row.name;
                break;
            case kRowNumber:
                item.text = std::to_string(item.item + 1);
                break;
            default:
                // Reached for Best, the one column without a constant. Id 101 gives 101 % 10 = 1
                // and so "1:21.4".
                item.text = "1:2" + std::to_string(row.id % 10) + ".4";
        }
        return true;
    }
    int GetItemColors(ZListCustomDraw& draw) const override {
        // The base class fills in the usual colours first, and the number column then overrides
        // both of its own; in the other order the base call could undo them.
        CZelListCtrl::GetItemColors(draw);
        if (GetHeaderItemData(draw.subItem) == kNumber) {
            draw.clrText = 0xFFFFFF;
            draw.clrTextBk = m_rows[static_cast<size_t>(draw.item)].id % 2 ? 0x2020C0 : 0xA05020;
        }
        return 0;
    }
    // Called with a row as currently sorted. The ids must stay with their records, or the
    // selection would move to other competitors on a sort.
    int GetItemRecordID(int row) const override { return m_rows[static_cast<size_t>(row)].id; }
    // Reorders the rows themselves. Any column except Name sorts by number, and equal rows keep
    // their order because the sort is stable.
    void SortView() override {
        bool ascending = false;
        const int column = GetSortColumn(&ascending);
        std::stable_sort(
            m_rows.begin(), m_rows.end(), [&](const Competitor& a, const Competitor& b) {
                const bool less = column == kName ? a.name < b.name : a.number < b.number;
                // Computed as a comparison of its own instead of !less: for equal values !less
                // would be true both ways round, which std::stable_sort does not allow.
                const bool greater = column == kName ? b.name < a.name : b.number < a.number;
                return ascending ? less : greater;
            });
        ++sorts;
    }
    bool CanStartDrag(int row) override {
        // The base class's answer is not used, so every row can be dragged. The label is kept for
        // the test to read.
        CZelListCtrl::CanStartDrag(row);
        const Competitor& dragged = m_rows[static_cast<size_t>(row)];
        m_dragLabel = std::to_string(dragged.number) + " " + dragged.name;
        return true;
    }
    bool OnDragOver(QWidget* source, int x, int y) override {
        // The base call comes first so that the highlight read below is the new one. It returns
        // true when the highlight changed, so moves inside one row add no entry.
        const bool moved = CZelListCtrl::OnDragOver(source, x, y);
        if (moved)
            m_calls.push_back(m_name + " over " + std::to_string(GetDropHighlight()));
        return moved;
    }
    void OnDragLeave(QWidget* source, int x, int y) override {
        m_calls.push_back(m_name + " leave");
        CZelListCtrl::OnDragLeave(source, x, y);
    }
    void OnDragEnd(QWidget* source) override {
        // Written before the base call, which forgets the drop row. The cast gives null for a
        // source that is not a RaceList, such as the tree, and the entry then says "other".
        m_calls.push_back(m_name + " drop from " +
                          (dynamic_cast<RaceList*>(source) ? "list" : "other") + " highlight " +
                          std::to_string(GetDropHighlight()) + " row " +
                          std::to_string(GetDropRow()));
        CZelListCtrl::OnDragEnd(source);
    }
    const std::string& DragLabel() const { return m_dragLabel; }

    // Mutable because FillItem is const. The set is sorted, so its first and last elements are the
    // lowest and highest row asked for.
    mutable std::set<int> askedRows;
    int sorts = 0;

private:
    std::string m_name;
    std::vector<std::string>& m_calls;
    std::vector<Competitor> m_rows;
};

class RaceTree : public CZelTreeCtrl {
public:
    RaceTree(std::vector<std::string>& calls, QWidget* parent)
        : CZelTreeCtrl(parent), m_calls(calls) {}

    bool OnDragOver(QWidget* source, int x, int y) override {
        // As in the list, the base call updates the highlight and tells whether it changed. There
        // may be no item under the mouse, hence "none".
        const bool moved = CZelTreeCtrl::OnDragOver(source, x, y);
        if (moved) {
            HTREEITEM item = GetDropHilightItem();
            m_calls.push_back("tree over " + (item ? GetItemTextUtf8(item) : std::string("none")));
        }
        return moved;
    }
    void OnDragLeave(QWidget* source, int x, int y) override {
        m_calls.push_back("tree leave");
        CZelTreeCtrl::OnDragLeave(source, x, y);
    }
    void OnDragEnd(QWidget* source) override {
        // Read before the base call, which clears it. Unlike the list, the tree still has its
        // highlight when the drop arrives.
        HTREEITEM item = GetDropHilightItem();
        m_calls.push_back("tree drop on " + (item ? GetItemTextUtf8(item) : std::string("none")));
        CZelTreeCtrl::OnDragEnd(source);
    }

private:
    std::vector<std::string>& m_calls;
};

// The rows are in order of id but neither of number nor of name, so a sort by either column
// visibly moves them.
std::vector<Competitor> Field() {
    return {{101, 7, "Berg"}, {102, 12, "Dahl"}, {103, 3, "Ek"},   {104, 31, "Alm"},
            {105, 5, "Falk"}, {106, 44, "Gran"}, {107, 9, "Holm"}, {108, 18, "Carlsson"}};
}

class ZelListCtrlTest : public ::testing::Test {
protected:
    ZelListCtrlTest() { OffscreenApplication::Get(); }

    // The centre of a cell in the list's viewport.
    static QPoint CellCentre(const CZelListCtrl& list, int row, int column = 0) {
        // The rectangle is in viewport coordinates, which is where the mouse events are sent. The
        // column is a logical index.
        return list.visualRect(list.model()->index(row, column)).center();
    }
    static QPoint SectionCentre(const CZelListCtrl& list, int index) {
        const QHeaderView* header = list.horizontalHeader();
        return {header->sectionViewportPosition(index) + header->sectionSize(index) / 2,
                header->height() / 2};
    }
    std::vector<int> Numbers(const RaceList& list) const {
        std::vector<int> numbers;
        for (const Competitor& row : list.Rows())
            numbers.push_back(row.number);
        return numbers;
    }

    TestEnglishTexts english;
    TestProfile profile;
    FakeServices services;
    std::vector<std::string> calls;
};

TEST_F(ZelListCtrlTest, HeaderClicksSortAndKeepTheSelectedRecords) {
    RaceList list("list", calls, nullptr);
    list.resize(500, 300);
    list.LoadColumnSet("race");
    list.SetRows(Field());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Rows are selected by position. The records 102 and 103 + 1 = 104 must still be the selected
    // ones after each sort, wherever they end up.
    list.SetRowSelected(1, true);  // 12 Dahl
    list.SetRowSelected(3, true);  // 31 Alm

    QHeaderView* header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(list, 0));
    bool ascending = false;
    EXPECT_EQ(list.GetSortColumn(&ascending), kNumber);
    EXPECT_TRUE(ascending) << "a new column sorts ascending";
    EXPECT_EQ(Numbers(list), (std::vector<int>{3, 5, 7, 9, 12, 18, 31, 44}));
    // 12 and 31 are now the fifth and seventh smallest numbers, at rows 4 and 6.
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{4, 6}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    // The order passed to Qt is the reverse of the data's order and affects the arrow drawn, not
    // the sorting.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder) << "Qt's up mark";

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(list, 0));
    EXPECT_EQ(list.GetSortColumn(&ascending), kNumber);
    EXPECT_FALSE(ascending) << "the same column again toggles";
    EXPECT_EQ(Numbers(list).front(), 44);
    // In descending order 44, 31, 18, 12 come first, so the same two records are at rows 1 and 3.
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder) << "Qt's down mark";

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionCentre(list, 1));
    EXPECT_EQ(list.GetSortColumn(&ascending), kName);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(list.Rows().front().name, "Alm");
    // By name the rows begin Alm, Berg, Carlsson, Dahl, which puts Alm at 0 and Dahl at 3.
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 3}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
}

TEST_F(ZelListCtrlTest, ColumnSetReadBackByASecondListOfTheSameName) {
    {
        // The first list lives in its own block and is gone before the second is made, so the
        // settings can pass between them through the profile alone.
        RaceList first("first", calls, nullptr);
        first.LoadColumnSet("data_passings");
        EXPECT_EQ(first.GetItemCount(), 0);
        ASSERT_EQ(first.GetColumnOrderArray().size(), 3u) << "No, Name and # by default";
        first.HideColumn(kNumber);
        // With No hidden, Name is 0 and # is 1, and Best is added behind them as 2.
        first.ShowColumn(3);
        first.horizontalHeader()->moveSection(2, 0);  // Best first
        // moveSection takes visual positions but resizeSection a logical index, so the 222 goes to
        // Name, not to Best, which was just moved to the front.
        first.horizontalHeader()->resizeSection(0, 222);
        first.SaveColumnSet("data_passings");
    }
    // Written out first, so that the separately opened profile can find the column set.
    ASSERT_TRUE(profile.Profile().Flush());
    auto another = profile.OpenAnother();
    ZProfile::SetCurrent(another.get());
    RaceList second("second", calls, nullptr);
    second.LoadColumnSet("data_passings");
    // Set back before the end of the test, because the other profile is destroyed there and must
    // not remain the current one.
    ZProfile::SetCurrent(&profile.Profile());
    EXPECT_EQ(second.GetHeaderText(0), "Name");
    EXPECT_EQ(second.GetHeaderText(1), "#");
    EXPECT_EQ(second.GetHeaderText(2), "Best");
    // Best has logical index 2 and stands first, followed by Name and #. The move is stored as an
    // order; the indexes themselves stay.
    EXPECT_EQ(second.GetColumnOrderArray(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(second.GetColumnWidth(0), 222);
    EXPECT_EQ(second.GetColumnWidth(2), 70);
    EXPECT_EQ(second.GetHeaderFormat(2), IListSource::kAlignRight);
}

TEST_F(ZelListCtrlTest, FindNextSelectsAndTellsWhenNothingIsLeft) {
    RaceList list("list", calls, nullptr);
    list.LoadColumnSet("race");
    list.SetRows(Field());
    list.FindNext("A");  // Dahl, row 1 (the row number column holds no "a")
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1}));
    // The same text in another case continues the search instead of starting over. The names with
    // an "a" are in rows 1, 3, 4, 5 and 7.
    list.FindNext("a");
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{3}));
    list.FindNext("a");
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{4}));
    list.FindNext("a");
    // Two steps at once: Gran in row 5, then Carlsson in row 7, the last match.
    list.FindNext("a");
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{7}));
    EXPECT_TRUE(services.messageBox.shown.empty());
    list.FindNext("a");
    ASSERT_EQ(services.messageBox.shown.size(), 1u) << "no wrap-around";
    EXPECT_EQ(services.messageBox.shown[0].caption, "Not Found");
    // Compares a part of the message; whatever stands before it is left open.
    EXPECT_NE(services.messageBox.shown[0].text.find(
                  "has finished searching the items. The search item was not found."),
              std::string::npos);
    EXPECT_EQ(services.messageBox.shown[0].style, static_cast<unsigned>(MB_ICONINFORMATION));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{7})) << "the selection stays";
    // Row 6 lies above the selected row 7, so it is found because a different text restarts the
    // search.
    list.FindNext("holm");
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{6})) << "a new text starts at the top";
}

TEST_F(ZelListCtrlTest, HeaderMenuShowsHidesAndSizes) {
    RaceList list("list", calls, nullptr);
    list.resize(500, 300);
    list.LoadColumnSet("race");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The fake menu runner picks this command when the menu opens, without a real menu on screen.
    services.menuRunner.choices = {30003};  // "No": shown, so hidden
    list.ShowColumnMenu({10, 10});
    ASSERT_EQ(services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(services.menuRunner.shown[0].front().text, "No") << "no sizing without rows";
    EXPECT_FALSE(list.IsColumnShown(kNumber));

    list.SetRows(Field());
    services.menuRunner.choices = {30000};
    // Number is hidden by now, so index 0 is Name. It is squeezed to 3 pixels so that sizing to
    // the contents has something to change.
    list.horizontalHeader()->resizeSection(0, 3);
    list.ShowColumnMenu({10, 10});
    // The second menu was opened with rows in the list, and the sizing command now comes before
    // the columns.
    EXPECT_EQ(services.menuRunner.shown[1].front().text, "Size columns to fit");
    EXPECT_EQ(services.menuRunner.shown[1].back().text, "Columns...");
    EXPECT_GT(list.GetColumnWidth(0), 3) << "sized to its contents";
}

TEST_F(ZelListCtrlTest, ColumnChooserClicksReachTheList) {
    RaceList list("list", calls, nullptr);
    list.LoadColumnSet("race");
    CZelColumnDialog dialog(list, nullptr);
    // Fills the dialog, which has to happen before its lines are looked up.
    dialog.InitDialog();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CUTF8ListBox& box = dialog.CheckList();
    EXPECT_EQ(box.item(0)->text().toStdString(), "Competitor");
    // ItemLine counts columns in the order they were added, from 0: No, Name, Best. So 2 is the
    // column whose id is 3.
    QListWidgetItem* best = dialog.ItemLine(2);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->text().toStdString(), "Best");
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(best).center());
    EXPECT_TRUE(list.IsColumnShown(3));
    // Positions 0 to 2 were taken by No, Name and #, so the new column gets 3.
    EXPECT_EQ(list.FindColumnIndex(3), 3) << "shown as the last column";
    EXPECT_EQ(best->checkState(), Qt::Checked);
    QListWidgetItem* number = dialog.ItemLine(0);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(number).center());
    EXPECT_FALSE(list.IsColumnShown(kNumber));
    EXPECT_EQ(number->checkState(), Qt::Unchecked);
    // No was hidden by the click before. A header line that acted on the column below it would
    // show it again.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(0)).center());
    EXPECT_FALSE(list.IsColumnShown(kNumber)) << "a group header is no column";
    const std::string shot = Screenshot::Write(dialog, "console_ui", "column-chooser");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
}

TEST_F(ZelListCtrlTest, PaintingAsksOnlyForVisibleCells) {
    RaceList list("list", calls, nullptr);
    list.resize(1920, 1080);
    list.LoadColumnSet("race");
    std::vector<Competitor> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({i, i % 97, "Driver " + std::to_string(i)});
    list.SetRows(rows);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Cleared after the window is up, since showing it may already have asked for cells. The grab
    // then paints at once, and what it asks for is all that counts.
    list.askedRows.clear();
    list.grab();
    ASSERT_FALSE(list.askedRows.empty());
    // rowAt gives -1 when the rows end above the bottom edge. The check that follows makes sure
    // the view is full, so the limit means something.
    const int lastVisible = list.rowAt(list.viewport()->height() - 1);
    ASSERT_GT(lastVisible, 0);
    EXPECT_LE(*list.askedRows.rbegin(), lastVisible);
    list.scrollTo(list.model()->index(4000, 0), QAbstractItemView::PositionAtTop);
    list.askedRows.clear();
    list.grab();
    EXPECT_GE(*list.askedRows.begin(), 4000);
    // With row 4000 at the top, one more row than before may show in part at the bottom edge,
    // hence the + 1.
    EXPECT_LE(*list.askedRows.rbegin(), 4000 + lastVisible + 1);
}

// Two lists and a tree side by side in one window.
class DragTest : public ZelListCtrlTest {
protected:
    DragTest()
        : source(new RaceList("source", calls, &window)),
          target(new RaceList("target", calls, &window)),
          tree(new RaceTree(calls, &window)) {
        // Inside the offscreen screen (800 x 600), where windows are found under a point.
        window.resize(750, 320);
        // Each view is 240 wide with a gap of 10 to the next, so x = 245 lies on the window
        // itself, where some tests release the mouse.
        source->setGeometry(0, 0, 240, 300);
        target->setGeometry(250, 0, 240, 300);
        tree->setGeometry(500, 0, 240, 300);
        source->LoadColumnSet("source");
        target->LoadColumnSet("target");
        source->SetRows(Field());
        target->SetRows(Field());
        // One list only gives rows, the other only takes them, and the tree takes them too. Single
        // tests switch these roles.
        source->SetDragEnabled(true);
        target->SetDropEnabled(true);
        tree->SetDropTarget(true);
        CZelTreeCtrl::HTREEITEM event = tree->InsertItemUtf8("Spring Cup");
        tree->InsertItemUtf8("Practice", event);
        tree->InsertItemUtf8("Race", event);
        // A collapsed child has an empty rectangle, and the tests need the centres of Practice
        // (child 0) and Race (child 1).
        tree->expandAll();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Presses on the source's row and moves far enough to start the drag.
    void StartDrag(int row) {
        const QPoint start = CellCentre(*source, row, 1);
        QTest::mousePress(source->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(source->viewport(), start + QPoint(30, 2));
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(source->IsDragging());
    }
    // Moves the dragging mouse over a point of another view's viewport.
    void MoveOver(QAbstractItemView& view, QPoint point) {
        // The view that started the drag keeps receiving the mouse, so the event goes to the
        // source, with the point converted through global coordinates. It may lie far outside the
        // source's own viewport.
        const QPoint global = view.viewport()->mapToGlobal(point);
        QTest::mouseMove(source->viewport(), source->viewport()->mapFromGlobal(global));
    }
    void ReleaseOver(QWidget& widget, QPoint point) {
        const QPoint global = widget.mapToGlobal(point);
        // The release also goes to the source, which has to find the widget under the point and
        // hand it the drop.
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, {},
                            source->viewport()->mapFromGlobal(global));
    }

    // Declared before the views, whose constructors take it as parent. It deletes them, and as a
    // member of the derived class it goes before the inherited calls vector that they refer to.
    QWidget window;
    RaceList* source;
    RaceList* target;
    RaceTree* tree;
};

TEST_F(DragTest, RowsDragOntoAListAndATree) {
    StartDrag(2);
    EXPECT_EQ(source->DragLabel(), "3 Ek");
    // Cleared once the drag is running, so the entries compared below begin with the mouse leaving
    // the source.
    calls.clear();
    MoveOver(*target, CellCentre(*target, 1));
    MoveOver(*target, CellCentre(*target, 1) + QPoint(5, 1));  // within the row: nothing new
    MoveOver(*target, CellCentre(*target, 4));
    EXPECT_EQ(target->GetDropHighlight(), 4);
    // Entering the tree has to end the list's highlight first, which is why "target leave" comes
    // before "tree over Race".
    MoveOver(*tree, tree->visualItemRect(tree->topLevelItem(0)->child(1)).center());
    EXPECT_EQ(target->GetDropHighlight(), -1) << "the highlight leaves with the mouse";
    const std::string shot = Screenshot::Write(window, "console_ui", "drag");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    ReleaseOver(*tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)->child(1)).center());
    EXPECT_FALSE(source->IsDragging());
    // The highlight was still there for the drop, as the entry "tree drop on Race" shows, and is
    // cleared afterwards.
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"source leave", "target over 1", "target over 4",
                                        "target leave", "tree over Race", "tree drop on Race"}));

    calls.clear();
    StartDrag(0);
    MoveOver(*target, CellCentre(*target, 6));
    ReleaseOver(*target->viewport(), CellCentre(*target, 6));
    EXPECT_EQ(calls, (std::vector<std::string>{"source leave", "target over 6",
                                               "target drop from list highlight -1 row 6"}))
        << "the list's highlight is cleared before it takes the drop";
    EXPECT_EQ(target->GetDropHighlight(), -1);
}

TEST_F(DragTest, TheDropEndsOnTheRowLastHighlighted) {
    StartDrag(2);
    MoveOver(*target, CellCentre(*target, 1));
    MoveOver(*target, CellCentre(*target, 5));
    EXPECT_EQ(target->GetDropHighlight(), 5);
    // While the mouse is over a row, the highlight and the drop row agree. They part at the
    // release: the highlight is already -1 when the list is told, and the row still 5.
    EXPECT_EQ(target->GetDropRow(), 5);
    calls.clear();
    ReleaseOver(*target->viewport(), CellCentre(*target, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"target drop from list highlight -1 row 5"}))
        << "the source took the highlight away; the row it was on is still the drop's";
    EXPECT_EQ(target->GetDropRow(), -1) << "the drop is over: no row kept for the next drag";

    StartDrag(3);
    MoveOver(*target, CellCentre(*target, 4));
    ASSERT_EQ(target->GetDropRow(), 4);
    MoveOver(*tree, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(target->GetDropRow(), -1) << "the drag left the list: the row is forgotten";
    // Released over the list without a move over it in between: no row to drop on.
    calls.clear();
    // The list still gets the drop, but with row -1, because a row is set by a move over the list
    // and not worked out from the release point. The tree is told to let go first.
    ReleaseOver(*target->viewport(), CellCentre(*target, 4));
    EXPECT_EQ(calls, (std::vector<std::string>{"tree leave",
                                               "target drop from list highlight -1 row -1"}));

    StartDrag(0);
    MoveOver(*target, CellCentre(*target, 2));
    const QRect lastRow = target->visualRect(target->model()->index(7, 0));
    const QPoint belowRows(lastRow.center().x(), lastRow.bottom() + 20);
    // The point has to be below the rows and still inside the viewport; otherwise the release
    // would test leaving the list.
    ASSERT_LT(belowRows.y(), target->viewport()->height());
    MoveOver(*target, belowRows);
    EXPECT_EQ(target->GetDropRow(), -1) << "below the last row the drop has no row";
    calls.clear();
    ReleaseOver(*target->viewport(), belowRows);
    // There is no "leave" here, since the mouse never left the list: the drop arrives and simply
    // has no row.
    EXPECT_EQ(calls, (std::vector<std::string>{"target drop from list highlight -1 row -1"}));
}

TEST_F(DragTest, NothingDropsBesideTargetsAndARightClickCancels) {
    StartDrag(1);
    calls.clear();
    MoveOver(*target, CellCentre(*target, 2));
    // The window takes no drops, so the drag ends with the target told to let go and no drop
    // entry.
    ReleaseOver(window, {245, 100});  // the gap between the lists: the window itself
    EXPECT_FALSE(source->IsDragging());
    EXPECT_EQ(calls, (std::vector<std::string>{"source leave", "target over 2", "target leave"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the drag's cursor is gone";

    StartDrag(1);
    calls.clear();
    MoveOver(*target, CellCentre(*target, 3));
    // The right button is pressed while the left one is still down. The event goes to the source,
    // at the place where the mouse is over the target.
    QTest::mousePress(
        source->viewport(), Qt::RightButton, {},
        source->viewport()->mapFromGlobal(target->viewport()->mapToGlobal(CellCentre(*target, 3))));
    EXPECT_FALSE(source->IsDragging());
    // The left button comes up after the drag was cancelled, and it must not count as a drop.
    ReleaseOver(*target->viewport(), CellCentre(*target, 3));
    EXPECT_EQ(calls, (std::vector<std::string>{"source leave", "target over 3", "target leave"}))
        << "cancelled: no drop, the highlight gone";
    EXPECT_EQ(target->GetDropHighlight(), -1);

    // Without the drop setting the list refuses the drag, which the cursor shows. The same is then
    // checked for the tree.
    target->SetDropEnabled(false);
    StartDrag(1);
    MoveOver(*target, CellCentre(*target, 3));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    tree->SetDropTarget(false);
    MoveOver(*tree, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
    // Ends the drag that is still running, so the test does not finish with one open.
    ReleaseOver(*tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center());
}

TEST_F(DragTest, TreeDragsOntoTheList) {
    tree->SetDragSource(true);
    tree->SetDropTarget(false);
    const QPoint start = tree->visualItemRect(tree->topLevelItem(0)->child(0)).center();
    // Sent to the tree directly, because the helpers of the fixture deliver their events to the
    // source list.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(tree->viewport(), start + QPoint(0, 30));
    ASSERT_TRUE(tree->IsDragging());
    calls.clear();
    const QPoint over =
        tree->viewport()->mapFromGlobal(target->viewport()->mapToGlobal(CellCentre(*target, 5)));
    QTest::mouseMove(tree->viewport(), over);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, over);
    // The tree is told to let go although it takes no drops, and the list sees a source that is
    // not a RaceList, hence "other".
    EXPECT_EQ(calls, (std::vector<std::string>{"tree leave", "target over 5",
                                               "target drop from other highlight -1 row 5"}))
        << "the tree, not a drop target, highlights nothing under the drag's start";
}

TEST_F(DragTest, ListScreenshot) {
    target->SetSortColumn(kName, true);
    target->SetRowSelected(2, true);
    StartDrag(2);
    // The drag is kept running for both pictures, so each is taken while its view is under the
    // dragging mouse.
    MoveOver(*target, CellCentre(*target, 5));
    const std::string shot = Screenshot::Write(*target, "console_ui", "list");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    MoveOver(*tree, tree->visualItemRect(tree->topLevelItem(0)->child(1)).center());
    // Without a highlighted item the tree's picture would not show what it is meant to show.
    ASSERT_NE(tree->GetDropHilightItem(), nullptr);
    const std::string treeShot = Screenshot::Write(*tree, "console_ui", "tree");
    EXPECT_TRUE(Screenshot::IsNotBlank(treeShot));
    // Released in the gap between the lists, which ends the drag without a drop.
    ReleaseOver(window, {245, 100});
}

}  // namespace
