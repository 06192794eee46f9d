// The view list against views of the result-manager client, fed the server's view messages:
// the requests that wait for the columns, the selection kept by record id through sorts and row
// updates, the repaint of the rows in view, filters, the row-number and marker columns, a view
// that goes away, and a 5,000-row view whose rows keep moving.
#include "console/controls/RMListCtrl.h"

#include "console/ui/ZListItem.h"
#include "console/ui/ZelListModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "platform/ui/ZImageList.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"

#include <QFont>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace VM = ViewMessages;

namespace {

// These keys are the columns' internal names. Showing, hiding, sorting, filtering and saved sets
// go by them, while captions such as "Pos" are display text.
constexpr const char* kPos = "lgHeader_Pos";
constexpr const char* kNo = "lgHeader_No";
constexpr const char* kName = "lgHeader_Name";
constexpr const char* kMarker = "lgHeader_Marker";

// A list that numbers its rows, as derived lists do.
class NumberedList : public CRMListCtrl {
public:
    // Set in the constructor, so it holds before the first columns arrive. The flag only adds the
    // "#" column to the definitions; a test still has to show it.
    NumberedList() { m_rowNumberColumn = true; }
};

// What the list asks its model to draw again: the row ranges of every dataChanged.
class RepaintLog {
public:
    // Connect after the list is filled, or the repaints of the first fill are logged too.
    explicit RepaintLog(CZelListCtrl& list) {
        QObject::connect(list.model(), &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             // Both ends are inclusive, so a repaint of row 3 alone is logged as
                             // {3, 3}.
                             ranges.emplace_back(top.row(), bottom.row());
                         });
    }
    std::vector<std::pair<int, int>> ranges;
};

// The values of one record. The id names the record through every update, while pos is an ordinary
// cell that may change; marker is sent only when the caller asks for the marker column.
struct RowValues {
    int32_t id;
    int32_t pos;
    std::string no;
    std::string name;
    uint32_t marker = 0;
};

// The tests play the server. The Send helpers build a view message and deliver it to the client,
// whose view then tells the list, so a test checks the list straight after a Send without waiting
// for a reply.
class RMListCtrlTest : public ::testing::Test, public RMCommFixture {
protected:
    // Qt needs its application object before the first widget is built. The lists are locals of
    // the test bodies, which run after this.
    void SetUp() override {
        OffscreenApplication::Get();
        Load();
    }

    // Columns: position (integer), number and name (text), optionally the marker (dword).
    static std::vector<VM::Column> Columns(bool marker = false, uint8_t shownFlags = 0) {
        // Each entry holds cell type, name, caption, group index, width, alignment and shown
        // flags. Types here are 1 integer, 3 text and 0 dword; alignment is 0 left, 1 right, 2
        // centred. Group 255 is in no group table and ends up under General. Name has its flag
        // fixed at 0, so shownFlags 1 makes only Pos and No default columns.
        std::vector<VM::Column> columns = {
            {1, kPos, "Pos", 255, 40, 1, shownFlags},
            {3, kNo, "No", 0, 50, 2, shownFlags},
            {3, kName, "Name", 1, 160, 0, 0},
        };
        if (marker) {
            columns.push_back({0, kMarker, "M", 255, 20, 0, 0});
        }
        return columns;
    }

    // The cells carry no column name, so their order must match Columns(), and the marker must be
    // given to both or to neither.
    static Bytes Row(const RowValues& values, bool marker = false) {
        std::vector<Bytes> cells = {VM::IntegerCell(values.pos), VM::StringCell(values.no),
                                    VM::StringCell(values.name)};
        if (marker) {
            cells.push_back(VM::DWordCell(values.marker));
        }
        return VM::Row(values.id, 0, VM::Cat(cells));
    }

    static std::vector<Bytes> Rows(const std::vector<RowValues>& rows, bool marker = false) {
        std::vector<Bytes> bytes;
        for (const RowValues& row : rows) {
            bytes.push_back(Row(row, marker));
        }
        return bytes;
    }

    void Send(uint16_t id, CVxView* view, const Bytes& bytes) {
        // A fatal assertion returns from this helper only. With a null view nothing is delivered,
        // but the calling test goes on.
        ASSERT_NE(view, nullptr);
        Deliver(id, [&](CVxBuffer& b) {
            // The view id leads the message, since one client can hold several views.
            b.PutInt32(view->GetId());
            b.PutRawVector(bytes);
        });
    }
    void SendColumns(CVxView* view, const std::vector<VM::Column>& columns) {
        // The group table the columns point into: No uses 0 and Name uses 1.
        Send(RM_ViewSubscribe, view,
             VM::ColumnBlock({{0, "lgGroup_Competitor"}, {1, "lgGroup_Names"}}, columns));
    }
    // Replaces the whole row set; a record missing from the message is gone from the list
    // afterwards.
    void SendAll(CVxView* view, const std::vector<RowValues>& rows, bool marker = false) {
        Send(RM_ViewAllRows, view, VM::Update({}, Rows(rows, marker)));
    }
    // Finds rows by id and gives them new cells, which can also move them in the sort order. Like
    // the added and removed messages it has no marker cell, so use it on views of three columns.
    void SendModified(CVxView* view, const std::vector<RowValues>& rows) {
        Send(RM_ViewRowsModified, view, VM::Update({}, Rows(rows)));
    }
    void SendAdded(CVxView* view, const std::vector<RowValues>& rows) {
        Send(RM_ViewRowsAdded, view, VM::Update({}, Rows(rows)));
    }
    // The id decides which row goes; some tests leave the texts of a removed row empty.
    void SendRemoved(CVxView* view, const std::vector<RowValues>& rows) {
        Send(RM_ViewRowsRemoved, view, VM::Update({}, Rows(rows)));
    }

    // A list showing the results view, its columns and rows arrived.
    CVxView* OpenFilled(CRMListCtrl& list, const std::vector<RowValues>& rows,
                        bool isPrivate = false, bool marker = false) {
        // The data source has to be set before OpenView, which opens nothing without one.
        list.SetDataSource(nullptr, &Comm());
        list.OpenView("lgView_Results", isPrivate, Parameters(), 0);
        CVxView* view = list.GetView();
        // The columns arrive before ShowColumn is called, so the three calls apply at once and fix
        // the header order that later tests count on: 0 Pos, 1 No, 2 Name. The marker column is
        // sent but not shown.
        SendColumns(view, Columns(marker));
        list.ShowColumn(kPos);
        list.ShowColumn(kNo);
        list.ShowColumn(kName);
        SendAll(view, rows, marker);
        return view;
    }

    // The same parameters on every call, so two lists that open the same view without isPrivate
    // share one view object.
    static CParameters Parameters() {
        CParameters parameters;
        parameters.SetUInt("UniqueID", 0x40000001);
        return parameters;
    }

    // Position and name both rise with the id, so sorting by either gives the same order. The
    // numbers compare as text, "12" "3" "5" "7" "9", which gives 13, 12, 14, 11, 15.
    static std::vector<RowValues> FiveRows() {
        return {{11, 1, "7", "Ann"},
                {12, 2, "3", "Bea"},
                {13, 3, "12", "Cid"},
                {14, 4, "5", "Dan"},
                {15, 5, "9", "Eve"}};
    }

    static std::string Text(const CRMListCtrl& list, int row, int column) {
        return list.GetItemTextUtf8(row, column);
    }
    static std::vector<int> SelectedIds(const CRMListCtrl& list) {
        std::vector<int> ids;
        for (const int row : list.GetSelectedRows()) {
            ids.push_back(list.GetRowID(row));
        }
        // Sorted by id, so this compares which records are selected, whatever rows they are on.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<std::string> Names(const CRMListCtrl& list) {
        std::vector<std::string> names;
        list.GetColumnNames(names);
        return names;
    }
    // Row ids in list order.
    static std::vector<int> Order(const CRMListCtrl& list) {
        std::vector<int> ids;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            ids.push_back(list.GetRowID(row));
        }
        return ids;
    }

    // Fixture members are built before SetUp and outlive the locals of the test body, so the
    // language and profile stay in place for the whole life of each list.
    EnglishLanguage m_english;
    TestProfile m_profile;
};

// ---- Requests that wait for the columns ----

TEST_F(RMListCtrlTest, RequestsMadeBeforeTheColumnsApplySortThenSetThenKeysInAnyOrder) {
    // Three columns, a descending sort and a column set with nothing saved, asked for in every
    // order before the server answers: the sort comes first and ascending, the set leaves the
    // header empty, and the keys follow in the order they were asked for.
    enum Call { kShowNo, kShowName, kShowPos, kSort, kSet };
    std::vector<int> calls = {kShowNo, kShowName, kShowPos, kSort, kSet};
    // next_permutation returns false after the last order, so only a start from the sorted one
    // visits all 5! = 120.
    std::sort(calls.begin(), calls.end());
    int orders = 0;
    do {
        CRMListCtrl list;
        list.SetDataSource(nullptr, &Comm());
        list.OpenView("lgView_Results", false, Parameters(), 0);
        // Collects the keys as they are asked for. The sort and the set add nothing, so they must
        // not disturb this order wherever they fall among the calls.
        std::vector<std::string> expected;
        for (const int call : calls) {
            switch (call) {
                case kShowNo:
                    list.ShowColumn(kNo);
                    expected.push_back(kNo);
                    break;
                case kShowName:
                    list.ShowColumn(kName);
                    expected.push_back(kName);
                    break;
                case kShowPos:
                    list.ShowColumn(kPos);
                    expected.push_back(kPos);
                    break;
                case kSort:
                    list.SetSortColumn(kName, false);
                    break;
                default:
                    list.LoadColumnSet("NothingSaved");
                    break;
            }
        }
        // Nothing reaches the header before the columns are known; the requests are only
        // remembered.
        EXPECT_EQ(list.GetColumnCount(), 0);
        CVxView* view = list.GetView();
        SendColumns(view, Columns());
        EXPECT_EQ(Names(list), expected);
        bool ascending = false;
        // 2 is the column id, Name's place in the view's column block, not its place in the
        // header. When Name is asked for first, its header index is 0 and its id is still 2.
        EXPECT_EQ(list.GetSortColumn(&ascending), 2);
        EXPECT_TRUE(ascending);
        EXPECT_EQ(view->GetSortColumnName(), kName);
        EXPECT_TRUE(view->IsSortAscending());
        // The header marks the sort column, though it was shown after the sort.
        EXPECT_TRUE(list.horizontalHeader()->isSortIndicatorShown());
        // Turns the id into the header section, which differs from one order of calls to the next.
        EXPECT_EQ(list.horizontalHeader()->sortIndicatorSection(), list.FindColumnIndex(2));
        // The rows come sorted by name.
        SendAll(view, {{1, 1, "1", "Zed"}, {2, 2, "2", "Amy"}, {3, 3, "3", "Max"}});
        EXPECT_EQ(Order(list), (std::vector<int>{2, 3, 1}));
        ++orders;
        // Each round must start on a view without columns. The last list to detach releases the
        // shared view, so the next OpenView gets a new one.
        list.DetachView();
    } while (std::next_permutation(calls.begin(), calls.end()));
    EXPECT_EQ(orders, 120);
}

TEST_F(RMListCtrlTest, AColumnSetThatShowsColumnsDiscardsTheWaitingKeys) {
    // Columns shown by default.
    {
        CRMListCtrl list;
        list.SetDataSource(nullptr, &Comm());
        list.OpenView("lgView_Results", false, Parameters(), 0);
        // This key waits for the columns. The default set then shows Pos and No, and Name must not
        // be added behind them.
        list.ShowColumn(kName);
        list.LoadColumnSet("Defaults");
        SendColumns(list.GetView(), Columns(false, 1));
        EXPECT_EQ(Names(list), (std::vector<std::string>{kPos, kNo}));
    }
    // A saved set.
    {
        CRMListCtrl saver;
        OpenFilled(saver, FiveRows());
        // Leaves No and Name shown, which is what gets saved.
        saver.HideColumn(kPos);
        saver.SaveColumnSet("Saved");
        saver.DetachView();

        CRMListCtrl list;
        list.SetDataSource(nullptr, &Comm());
        list.OpenView("lgView_Results", false, Parameters(), 0);
        // Pos is left out of the saved set on purpose: if the waiting key survived, it would show
        // up as a third column.
        list.ShowColumn(kPos);
        list.LoadColumnSet("Saved");
        SendColumns(list.GetView(), Columns());
        EXPECT_EQ(Names(list), (std::vector<std::string>{kNo, kName}));
    }
}

TEST_F(RMListCtrlTest, AListsOwnDefaultColumnsGiveWayOnlyToASavedSet) {
    // The operator's set: No and Name.
    {
        CRMListCtrl saver;
        OpenFilled(saver, FiveRows());
        saver.HideColumn(kPos);
        saver.SaveColumnSet("Saved");
        saver.DetachView();
    }
    struct Case {
        const char* what;
        const char* set;
        std::vector<std::string> listDefaults;  // none: the list has no defaults of its own
        uint8_t viewShownFlags;                 // Pos and No shown by default when 1
        std::vector<std::string> expected;
    };
    // A saved set is taken first, then those of the list's own defaults that the view has, then
    // the columns the view flags as shown. In the third case Pos is the list's default and the
    // view flags Pos and No, yet the saved No and Name are shown.
    const std::vector<Case> cases = {
        {"nothing saved: the list's own, in its order",
         "NothingSaved",
         {kName, kPos},
         1,
         {kName, kPos}},
        {"nothing saved, the view without defaults", "NothingSaved", {kNo}, 0, {kNo}},
        {"a saved set wins", "Saved", {kPos}, 1, {kNo, kName}},
        {"none of the list's own in the view: the view's",
         "NothingSaved",
         {"lgHeader_Missing"},
         1,
         {kPos, kNo}},
        {"no defaults of its own: the view's", "NothingSaved", {}, 1, {kPos, kNo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked for before the server answers: the set and its defaults wait for the columns.
        {
            CRMListCtrl list;
            list.SetDataSource(nullptr, &Comm());
            // Opened as private, so this list has a view of its own whose columns have not arrived
            // yet.
            list.OpenView("lgView_Results", true, Parameters(), 0);
            list.LoadColumnSet(c.set, c.listDefaults);
            EXPECT_EQ(list.GetColumnCount(), 0);
            SendColumns(list.GetView(), Columns(false, c.viewShownFlags));
            EXPECT_EQ(Names(list), c.expected) << "columns that came after the set";
            list.DetachView();
        }
        // Asked for on a shared view that has its columns already.
        {
            CRMListCtrl first;
            first.SetDataSource(nullptr, &Comm());
            first.OpenView("lgView_Results", false, Parameters(), 0);
            SendColumns(first.GetView(), Columns(false, c.viewShownFlags));
            CRMListCtrl list;
            list.SetDataSource(nullptr, &Comm());
            list.OpenView("lgView_Results", false, Parameters(), 0);
            // Sharing the view is what makes this half of the test: the columns are there when the
            // second list attaches, so LoadColumnSet has nothing to wait for.
            ASSERT_EQ(list.GetView(), first.GetView());
            list.LoadColumnSet(c.set, c.listDefaults);
            EXPECT_EQ(Names(list), c.expected) << "columns there before the set";
            list.DetachView();
            first.DetachView();
        }
    }
}

TEST_F(RMListCtrlTest, RequestsOnAViewWithColumnsApplyAtOnce) {
    CRMListCtrl list;
    CVxView* view = OpenFilled(list, FiveRows());
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos, kNo, kName}));
    list.SetSortColumn(kPos, false);
    EXPECT_EQ(Order(list), (std::vector<int>{15, 14, 13, 12, 11}));
    // The list passes its sort on to the view, which orders the rows.
    EXPECT_FALSE(view->IsSortAscending());
    // A key the view lacks is ignored by the columns and waits as a sort key until the next
    // columns, which drop it.
    list.ShowColumn("lgHeader_Missing");
    EXPECT_EQ(list.GetColumnCount(), 3);
    list.SetSortColumn("lgHeader_Missing", true);
    // The unknown key leaves the current sort on column 0 untouched while it waits.
    EXPECT_EQ(list.GetSortColumn(), 0);
    SendColumns(view, Columns());
    EXPECT_EQ(view->GetSortColumnName(), kPos);
    EXPECT_EQ(list.GetSortColumn(), 0);
    // The definitions stay as they were made; the list shows what it showed, without rows
    // until the next full view.
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos, kNo, kName}));
    // A new column block empties the rows, since their cells were laid out for the old one.
    EXPECT_EQ(list.GetItemCount(), 0);
    SendAll(view, FiveRows());
    EXPECT_EQ(Order(list), (std::vector<int>{15, 14, 13, 12, 11}));

    list.HideColumn(kNo);
    EXPECT_FALSE(list.IsColumnShown(kNo));
    EXPECT_TRUE(list.IsColumnShown(kPos));
    EXPECT_FALSE(list.IsColumnShown("lgHeader_Missing"));
    list.ShowViewColumn(kNo);
    // A column shown again goes to the end of the header, not back to its old place.
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos, kName, kNo}));
    // lgHeader_No and lgHeader_Name contain a capital N and lgHeader_Pos does not, so one call
    // hides both.
    list.HideColumnsContaining("N");
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos}));
    list.HideColumnsContaining("header");  // case-sensitive
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos}));
    // With nothing saved and no defaults from the list or the view, the header stays as it is.
    list.LoadColumnSet("NothingSaved");
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos}));
    // Takes the columns off the header only; the definitions and the rows stay, so a column can be
    // shown again without asking the server.
    list.RemoveListColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_NE(list.Columns().FindColumn(2), nullptr);
    EXPECT_EQ(list.GetItemCount(), 5);
}

TEST_F(RMListCtrlTest, ColumnDefinitionsCarryTheViewsCaptionsGroupsAlignmentAndWidths) {
    NumberedList list;
    OpenFilled(list, FiveRows());
    const CZelHeaderColumn* number = list.Columns().FindColumn(CRMListCtrl::kRowNumberColumnId);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->m_caption, "#");
    EXPECT_EQ(number->m_internalName, "#");
    EXPECT_EQ(number->m_width, 100);
    EXPECT_FALSE(number->m_shownByDefault);
    // Goes to the base class by name because that version takes the column id, while the list's
    // own takes a key.
    EXPECT_FALSE(list.CZelListCtrl::IsColumnShown(CRMListCtrl::kRowNumberColumnId));

    const CZelHeaderColumn* pos = list.Columns().FindColumn(0);
    const CZelHeaderColumn* no = list.Columns().FindColumn(1);
    const CZelHeaderColumn* name = list.Columns().FindColumn(2);
    ASSERT_TRUE(pos && no && name);
    EXPECT_EQ(pos->m_caption, "Pos");
    EXPECT_EQ(pos->m_internalName, kPos);
    // Pos has group 255, which the group table does not hold, so it falls under the general label.
    EXPECT_EQ(pos->m_group, CLanguages::CurrentText("lgLabel_General"));
    EXPECT_EQ(no->m_group, CLanguages::CurrentText("lgGroup_Competitor"));
    EXPECT_EQ(name->m_group, CLanguages::CurrentText("lgGroup_Names"));
    EXPECT_EQ(pos->m_format, CZelHeaderColumn::kFormatRight);
    EXPECT_EQ(no->m_format, CZelHeaderColumn::kFormatCenter);
    EXPECT_EQ(name->m_format, CZelHeaderColumn::kFormatLeft);
    EXPECT_EQ(name->m_width, 160);
    EXPECT_EQ(list.GetHeaderFormat(0), CZelHeaderColumn::kFormatRight);
}

// ---- Selection ----

TEST_F(RMListCtrlTest, TwoSelectedRowsStaySelectedAcrossAReSortAndARowUpdate) {
    CRMListCtrl list;
    CVxView* view = OpenFilled(list, FiveRows());
    list.SetSortColumn(kPos, true);
    // Selection is set by row and kept by record, so the comments give the ids that the later
    // checks look for.
    list.SetRowSelected(1, true);  // 12
    list.SetRowSelected(3, true);  // 14
    ASSERT_EQ(SelectedIds(list), (std::vector<int>{12, 14}));

    list.SetSortColumn(kName, false);
    EXPECT_EQ(Order(list), (std::vector<int>{15, 14, 13, 12, 11}));
    // The row numbers are the same as before the sort, but the records have changed places: 14 is
    // now on row 1 and 12 on row 3.
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 3}));
    list.SetSortColumn(kNo, true);  // texts: "12" "3" "5" "7" "9"
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{12, 14}));

    // Positions change: 14 leads, 12 falls to last.
    list.SetSortColumn(kPos, true);
    // All five rows change in one message, so the order is checked against the finished update and
    // not a half-moved list.
    SendModified(view, {{14, 1, "5", "Dan"},
                        {11, 2, "7", "Ann"},
                        {13, 3, "12", "Cid"},
                        {15, 4, "9", "Eve"},
                        {12, 5, "3", "Bea"}});
    EXPECT_EQ(Order(list), (std::vector<int>{14, 11, 13, 15, 12}));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 4}));
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{12, 14}));
    ASSERT_NE(list.GetSelectedRow(), nullptr);
    // With several rows selected, GetSelectedRow gives the topmost; 14 is on row 0 and 12 on row
    // 4.
    EXPECT_EQ(list.GetSelectedRow()->GetId(), 14);

    // A row added keeps them; a selected row that goes leaves only the other.
    SendAdded(view, {{16, 0, "1", "Fay"}});
    // Position 0 sorts before 1, so the new row pushes both selected records down by one.
    EXPECT_EQ(Order(list), (std::vector<int>{16, 14, 11, 13, 15, 12}));
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{12, 14}));
    SendRemoved(view, {{14, 1, "5", "Dan"}});
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{12}));
    SendRemoved(view, {{12, 5, "3", "Bea"}});
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_EQ(list.GetSelectedRow(), nullptr);
    // A full view that no longer holds a selected row leaves no selection either.
    list.SetRowSelected(0, true);
    // Row 0 was record 16. The new set has only 11, which now takes row 0, so a selection kept by
    // row number would wrongly select it.
    SendAll(view, {{11, 1, "7", "Ann"}});
    EXPECT_TRUE(list.GetSelectedRows().empty());
}

TEST_F(RMListCtrlTest, SaveAndRestoreSelectionGoByRecordId) {
    CRMListCtrl list;
    OpenFilled(list, FiveRows());
    list.SetRowSelected(0, true);
    list.SetRowSelected(4, true);
    list.SaveSelection();
    list.SelectAll(false);
    list.SetRowSelected(2, true);
    // Restoring replaces the selection instead of adding to it, so 13 is no longer selected.
    list.RestoreSelection();
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{11, 15}));
    // Rows on either side of the list give -1 instead of a record id.
    EXPECT_EQ(list.GetRowID(-1), -1);
    EXPECT_EQ(list.GetRowID(5), -1);
    EXPECT_EQ(list.GetItemRecordID(4), 15);
}

TEST_F(RMListCtrlTest, SelectedRowIdsKeepIdsFromTheTopBitUpAndFollowTheListOrder) {
    CRMListCtrl list;
    // A view counts the ids of rows without their own down from 0xFFFFFFFE.
    const int32_t countedDown = static_cast<int32_t>(0xFFFFFFFEu);
    OpenFilled(list, {{14, 1, "7", "Ann"}, {countedDown, 2, "3", "Bea"}, {12, 3, "12", "Cid"}});
    EXPECT_TRUE(list.GetSelectedRowIds().empty());
    list.SetRowSelected(2, true);
    list.SetRowSelected(1, true);
    list.SetRowSelected(0, true);
    // The rows were selected from the bottom up, but the ids come from the top down. They are
    // unsigned here, so -2 reads as 0xFFFFFFFE again.
    EXPECT_EQ(list.GetSelectedRowIds(), (std::vector<uint32_t>{14, 0xFFFFFFFEu, 12}));
}

// ---- Rows ----

TEST_F(RMListCtrlTest, CellsAreReadFromTheViewAndNumbersFollowTheVisibleOrder) {
    NumberedList list;
    CVxView* view = OpenFilled(list, FiveRows());
    // Shown last, so the number column has header index 3 in the checks below.
    list.CZelListCtrl::ShowColumn(CRMListCtrl::kRowNumberColumnId);
    EXPECT_EQ(Names(list), (std::vector<std::string>{kPos, kNo, kName, "#"}));
    list.SetSortColumn(kName, false);
    for (int row = 0; row < 5; ++row) {
        // The number is the row index plus one, not part of the record: after the descending sort
        // Eve has position 5 and number 1.
        EXPECT_EQ(Text(list, row, 3), std::to_string(row + 1));
    }
    EXPECT_EQ(Text(list, 0, 2), "Eve");
    EXPECT_EQ(Text(list, 4, 2), "Ann");
    EXPECT_EQ(Text(list, 0, 0), "5");
    // The list holds no copy: a change of the view shows at once.
    SendModified(view, {{15, 5, "9", "Eva"}});
    EXPECT_EQ(Text(list, 0, 2), "Eva");
    // Past the rows nothing is read.
    EXPECT_EQ(Text(list, 7, 2), "");
    // The number comes from the row index alone, so row 7 still gives "8" although the view has no
    // such row.
    EXPECT_EQ(Text(list, 7, 3), "8");
    // A long text comes whole.
    const std::string longName(5000, 'x');
    // "xxx..." still sorts ahead of Dan in descending order, so the record stays on row 0.
    SendModified(view, {{15, 5, "9", longName}});
    EXPECT_EQ(Text(list, 0, 2), longName);
}

TEST_F(RMListCtrlTest, TheMarkerColumnGivesTheFirstColumnItsImage) {
    CRMListCtrl list;
    std::vector<RowValues> rows = FiveRows();
    for (RowValues& row : rows) {
        // Gives the ids 11 to 15 the markers 1 to 5, so each row asks for a different image.
        row.marker = static_cast<uint32_t>(row.id - 10);
    }
    OpenFilled(list, rows, false, true);
    // The marker column is found in the view's columns though the header does not show it.
    EXPECT_EQ(list.GetMarkerColumnIndex(), 3);
    // The marker value is used as the image index without change, and only for the first column;
    // other columns and rows past the end give -1.
    EXPECT_EQ(list.GetItemImage(0, 0), 1);
    EXPECT_EQ(list.GetItemImage(4, 0), 5);
    EXPECT_EQ(list.GetItemImage(4, 1), -1);
    EXPECT_EQ(list.GetItemImage(9, 0), -1);
    // With an image list attached the picture is drawn.
    ZImageList images(4, 4);
    // Six pictures, because the markers run up to 5. Each has its own shade of i * 40, so a pixel
    // tells which one was drawn.
    for (int i = 0; i < 6; ++i) {
        images.Add(ZBitmap(4, 4, 0xFF000000u | static_cast<uint32_t>(i * 40)));
    }
    list.SetImageList(&images);
    const QVariant picture = list.model()->data(list.model()->index(2, 0), Qt::DecorationRole);
    ASSERT_TRUE(picture.canConvert<QImage>());
    // Row 2 is record 13 with marker 3, and 3 * 40 = 120.
    EXPECT_EQ(picture.value<QImage>().pixel(0, 0), 0xFF000000u | 120u);
    EXPECT_FALSE(list.model()->data(list.model()->index(2, 1), Qt::DecorationRole).isValid());

    CRMListCtrl plain;
    OpenFilled(plain, FiveRows());
    EXPECT_EQ(plain.GetMarkerColumnIndex(), -1);
    EXPECT_EQ(plain.GetItemImage(0, 0), -1);
}

TEST_F(RMListCtrlTest, RowUpdatesRedrawOnlyTheRowsInView) {
    CRMListCtrl list;
    // Keeps the page small, so that the rows around 100 to 300 used below are well out of view.
    list.resize(400, 200);
    std::vector<RowValues> rows;
    for (int i = 0; i < 300; ++i) {
        // Ids start at 100 and positions at 1, so sorted by position a record starts on row id -
        // 100.
        rows.push_back({100 + i, i + 1, std::to_string(i), "Driver " + std::to_string(i)});
    }
    CVxView* view = OpenFilled(list, rows);
    list.SetSortColumn(kPos, true);
    list.show();
    // The rows in view are measured next, which needs a list that is on screen.
    ASSERT_TRUE(ProcessEventsUntil([&] { return list.isVisible(); }));
    const int top = list.GetTopIndex();
    const int page = list.GetCountPerPage();
    // The checks below take rows from about 100 on to be out of view, so stop here if the page is
    // ever that large.
    ASSERT_LT(page, 50);
    // Starts after the fill and the sort, so only the updates below are logged.
    RepaintLog log(list);
    // Row 250 moves into view at the second place, 101 leaves it: only that place looks
    // different.
    SendModified(view, {{250, 2, "x", "Moved up"}, {101, 251, "y", "Moved down"}});
    // Record 250 takes row 1 and 101 goes to the far end. The rows between keep their places, so
    // of the rows in view only row 1 needs drawing.
    EXPECT_EQ(log.ranges, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(list.GetRowID(1), 250);
    // A row in view changes in place.
    log.ranges.clear();
    SendModified(view, {{103, 4, "3", "Renamed"}});
    EXPECT_EQ(log.ranges, (std::vector<std::pair<int, int>>{{3, 3}}));
    // Changes out of view draw nothing, however the rows move there.
    log.ranges.clear();
    // 390 comes up from position 291 to 150 and 200 goes down from 101 to 291. Every row between
    // may shift, but all of that is below the page.
    SendModified(view, {{390, 150, "z", "Far away"}, {200, 291, "w", "Far away too"}});
    SendAdded(view, {{900, 400, "n", "New last"}});
    SendRemoved(view, {{399, 300, "", ""}});
    EXPECT_TRUE(log.ranges.empty());
    // Removing a row in view moves every row after it up.
    SendRemoved(view, {{102, 3, "", ""}});
    ASSERT_FALSE(log.ranges.empty());
    // Record 102 was on row 2, so the first row to look different is 2; the rows above it are left
    // alone.
    EXPECT_EQ(log.ranges.front(), (std::pair<int, int>{2, 2}));
    for (const auto& [first, last] : log.ranges) {
        EXPECT_GE(first, top);
        // Row top + page is allowed because a partly visible row can follow the full ones.
        EXPECT_LE(last, top + page);
    }
    // A full row set draws every row in view.
    log.ranges.clear();
    SendAll(view, rows);
    EXPECT_EQ(log.ranges, (std::vector<std::pair<int, int>>{{top, top + page}}));
    // The timer does the same, twice a second, while the view is open.
    EXPECT_TRUE(list.HasTimer(CRMListCtrl::kRefreshTimer));
    log.ranges.clear();
    // No message is sent here, so a logged range can only come from the timer.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !log.ranges.empty(); }));
    for (const auto& [first, last] : log.ranges) {
        EXPECT_GE(first, top);
        EXPECT_LE(last, top + page);
    }
    list.DetachView();
    EXPECT_FALSE(list.HasTimer(CRMListCtrl::kRefreshTimer));
}

TEST_F(RMListCtrlTest, FiltersResizeTheListAndKeepTheSelectedRecords) {
    CRMListCtrl list;
    CVxView* view = OpenFilled(list, FiveRows(), true);
    list.SetSortColumn(kPos, true);
    list.SetRowSelected(3, true);         // Dan
    // "a" matches Ann only when case is ignored, and Dan only when it may stand inside the name.
    // Dan moves from row 3 to row 2, and the selection follows the record.
    list.SetFilter(kName, "a", 1, true);  // Ann, Bea, Dan
    EXPECT_EQ(Order(list), (std::vector<int>{11, 12, 14}));
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{14}));
    // Columns and texts pair up by position: Name with "Dan" and No with "5".
    list.SetFilter(std::vector<std::string>{kName, kNo}, {"Dan", "5"}, 0, false);
    EXPECT_EQ(Order(list), (std::vector<int>{14}));
    list.ClearFilter();
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(SelectedIds(list), (std::vector<int>{14}));
    // Rows changed while filtered are filtered too.
    list.SetFilter(kName, "Eve", 3, false);
    EXPECT_EQ(list.GetItemCount(), 4);
    // Ann becomes a second Eve and must leave the list at once, without the filter being set
    // again.
    SendModified(view, {{11, 1, "7", "Eve"}});
    EXPECT_EQ(Order(list), (std::vector<int>{12, 13, 14}));

    // Without a view: no filter, and clearing sets the count to 0.
    list.DetachView();
    // An artificial count, so that a SetFilter that does nothing can be told from a ClearFilter
    // that sets it to 0.
    list.SetItemCount(3);
    list.SetFilter(kName, "Eve", 0, false);
    EXPECT_EQ(list.GetItemCount(), 3);
    list.ClearFilter();
    EXPECT_EQ(list.GetItemCount(), 0);
}

// ---- The view's life ----

TEST_F(RMListCtrlTest, AViewThatGoesAwayEmptiesTheListAndIsNotTouchedAgain) {
    NumberedList list;
    CVxView* view = OpenFilled(list, FiveRows());
    // Read the id now, because the view object no longer exists after the release.
    const int32_t id = view->GetId();
    list.SetRowSelected(1, true);
    // Built by hand instead of with Send, because this message puts the view's name before its id.
    Deliver(RM_ViewRelease, [&](CVxBuffer& b) { b.PutString("lgView_Results").PutInt32(id); });
    EXPECT_EQ(Comm().FindView(id), nullptr);
    EXPECT_EQ(list.GetView(), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_FALSE(list.Columns().HasColumns());
    EXPECT_EQ(list.GetRowID(0), -1);
    EXPECT_EQ(list.GetSelectedRow(), nullptr);
    // Neither detaching nor opening again reaches the vanished view (the address sanitizer
    // watches the freed memory).
    ClearSent();
    list.DetachView();
    // The server has already dropped the view, so there is nothing left to release.
    EXPECT_TRUE(SentIds().empty());
    list.OpenView("lgView_Results", false, Parameters(), 0);
    ASSERT_NE(list.GetView(), nullptr);
    // One subscribe and no release: the list no longer remembers the old view.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewSubscribe}));
    SendColumns(list.GetView(), Columns());
    SendAll(list.GetView(), FiveRows());
    EXPECT_EQ(list.GetItemCount(), 5);

    // A lost connection takes every view.
    Comm().DeleteAllViews();
    // Views deleted on the client's side are reported to the list in the same way as a release
    // from the server.
    EXPECT_EQ(list.GetView(), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    list.OpenView("lgView_Results", false, Parameters(), 0);
    EXPECT_NE(list.GetView(), nullptr);
}

TEST_F(RMListCtrlTest, OpeningAnotherViewReleasesTheFirstAndASharedViewServesTwoLists) {
    CRMListCtrl first;
    CVxView* view = OpenFilled(first, FiveRows());
    CRMListCtrl second;
    second.SetDataSource(nullptr, &Comm());
    second.OpenView("lgView_Results", false, Parameters(), 0);
    // The shared view tells its columns and rows inside the attach.
    EXPECT_EQ(second.GetView(), view);
    // No rows were sent for this list; it takes the five that the shared view already holds.
    EXPECT_EQ(second.GetItemCount(), 5);
    second.ShowColumn(kName);
    ClearSent();
    first.OpenView("lgView_PitInfo", false, 0);
    EXPECT_NE(first.GetView(), view);
    EXPECT_EQ(first.GetItemCount(), 0);
    // The second list still uses the results view, so the first one leaving it sends no release,
    // only the subscribe for the new view.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewSubscribe}));
    SendModified(view, {{11, 1, "7", "Anne"}});
    // The second list shows only Name, so its column 0 is the name. The update arrives, so the
    // view is still alive.
    EXPECT_EQ(Text(second, 0, 0), "Anne");
    ClearSent();
    second.DetachView();
    // The last list to leave is the one that tells the server.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewRelease}));
    EXPECT_EQ(second.GetItemCount(), 0);
    EXPECT_EQ(second.GetColumnCount(), 0);
}

TEST_F(RMListCtrlTest, WithoutADataSourceNoViewOpensAndNothingRuns) {
    CRMListCtrl list;
    list.OpenView("lgView_Results", false, 0);
    EXPECT_EQ(list.GetView(), nullptr);
    EXPECT_FALSE(list.HasTimer(CRMListCtrl::kRefreshTimer));
    // None of these calls has a view to work on; each must return and leave the list as it was.
    list.SortView();
    list.HideColumn(kName);
    list.HideColumnsContaining("lg");
    list.ShowViewColumn(kName);
    EXPECT_FALSE(list.IsColumnShown(kName));
    EXPECT_EQ(list.GetRowID(0), -1);
    EXPECT_EQ(list.GetSelectedRow(), nullptr);
    ZListItem item;
    // The item counts as handled even without a view, and its text stays empty and its image -1.
    EXPECT_TRUE(list.FillItem(item));
    EXPECT_EQ(item.text, "");
    EXPECT_EQ(item.image, -1);
}

TEST_F(RMListCtrlTest, ColumnCaptionsNamesAndWidthsFollowTheHeadersOrder) {
    CRMListCtrl list;
    OpenFilled(list, FiveRows());
    // Moves the section on screen only; the column keeps its id, so the checks below show that the
    // three getters go by the visible order.
    list.horizontalHeader()->moveSection(2, 0);
    std::vector<std::string> captions;
    list.GetColumnCaptions(captions);
    EXPECT_EQ(captions, (std::vector<std::string>{"Name", "Pos", "No"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{kName, kPos, kNo}));
    std::vector<int> widths;
    list.GetColumnWidths(widths, false);
    // Without scaling, the widths are the pixels from the column block, here in header order.
    EXPECT_EQ(widths, (std::vector<int>{160, 40, 50}));
    QFont font = list.font();
    font.setPixelSize(22);
    list.setFont(font);
    list.GetColumnWidths(widths, true);
    // Scaled widths are converted to a font of 11 pixels and one is added: 160 * 11 / 22 + 1 = 81,
    // 40 gives 21 and 50 gives 26. With the font at 11 only the added one remains, hence 161, 41
    // and 51.
    EXPECT_EQ(widths, (std::vector<int>{81, 21, 26}));
    font.setPixelSize(11);
    list.setFont(font);
    list.GetColumnWidths(widths, true);
    EXPECT_EQ(widths, (std::vector<int>{161, 41, 51}));
}

// ---- A large view on the move ----

TEST_F(RMListCtrlTest, AFiveThousandRowViewWithRowsMovingKeepsItsSelectionAndOrder) {
    constexpr int kRows = 5000;
    CRMListCtrl list;
    list.resize(600, 400);
    std::vector<RowValues> rows;
    // The test's own record of where each row belongs: entry i holds the current position of id
    // 1000 + i. The list is compared with it at the end.
    std::vector<int> positionOf(kRows);
    for (int i = 0; i < kRows; ++i) {
        positionOf[i] = i + 1;
        rows.push_back({1000 + i, i + 1, std::to_string(i), "Driver " + std::to_string(i)});
    }
    CVxView* view = OpenFilled(list, rows);
    list.SetSortColumn(kPos, true);
    ASSERT_EQ(list.GetItemCount(), kRows);
    // One record near the top and one far down, in ascending order because SelectedIds sorts its
    // result.
    const std::vector<int> selected = {1000 + 17, 1000 + 4321};
    list.SetRowSelected(17, true);
    list.SetRowSelected(4321, true);

    // Each update moves a row up by swapping it with the one a hundred places ahead.
    uint32_t seed = 12345;
    for (int update = 0; update < 200; ++update) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so they are shifted out. The remainder
        // is taken while unsigned, which keeps the index from 0 to 4999.
        const int a = static_cast<int>((seed >> 8) % kRows);
        // Wraps at the end of the list: a = 4950 gives b = 50.
        const int b = (a + 100) % kRows;
        // A swap keeps the positions a permutation of 1 to 5000. No two rows tie in the sort, so
        // each record must stand on row position - 1.
        std::swap(positionOf[a], positionOf[b]);
        SendModified(view,
                     {{1000 + a, positionOf[a], std::to_string(a), "Driver " + std::to_string(a)},
                      {1000 + b, positionOf[b], std::to_string(b), "Driver " + std::to_string(b)}});
        ASSERT_EQ(list.GetItemCount(), kRows);
        // Checked after each update, so a lost selection is reported at the move that caused it.
        ASSERT_EQ(SelectedIds(list), selected) << "update " << update;
    }
    // Checks every record once all the moves are done: its id and its position cell must both be
    // on the expected row.
    for (int i = 0; i < kRows; ++i) {
        const int row = positionOf[i] - 1;
        ASSERT_EQ(list.GetRowID(row), 1000 + i);
        ASSERT_EQ(Text(list, row, 0), std::to_string(positionOf[i]));
    }
    for (const int id : selected) {
        // SelectedIds proved which records are selected; this proves that they are selected on the
        // rows where they now stand.
        EXPECT_TRUE(list.IsRowSelected(positionOf[id - 1000] - 1));
    }
}

// ---- Screenshot ----

TEST_F(RMListCtrlTest, Screenshot) {
    NumberedList list;
    list.resize(480, 220);
    OpenFilled(list, FiveRows());
    list.CZelListCtrl::ShowColumn(CRMListCtrl::kRowNumberColumnId);
    // Puts the number column, shown last as section 3, at the front.
    list.horizontalHeader()->moveSection(3, 0);
    list.SetSortColumn(kPos, true);
    list.SetRowSelected(1, true);
    list.SetRowSelected(3, true);
    list.show();
    const std::string path = Screenshot::Write(list, "view", "list");
    ASSERT_FALSE(path.empty());
    // Only checks that something was drawn; the picture is not compared with a stored one.
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
