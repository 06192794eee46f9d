// The operator passing list in the timing window over a scripted result manager: a race of five
// competitors as the server sends it, a yellow flag dragged in time, the list sorted by lap time
// while passings arrive (the lap chart still reads time order), the context menu's corrections,
// a row that goes while its menu is open, the competitor filter and following the end.
#include "console/controls/RMLapchart.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingListModel.h"
#include "console/timing/PassingMenuBuilder.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelDragSource.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
// Times in this file are counted in microseconds, so a second is 1,000,000 and a millisecond, the
// step used when a row is placed after another, is 1000.
constexpr int64_t kSecond = 1'000'000;
// Ten o'clock as microseconds since midnight: 36,000 s. A row made for second 67 therefore reads
// 10:01:07.000.
constexpr int64_t kTen = 36'000 * kSecond;
// These two ids must agree with the numbering in SetUp: the opening flag takes 1 and the ten laps
// take 2 to 11, so the yellow flag is 12, the manual passing 13 and the deleted one 14.
constexpr uint32_t kYellowFlag = 12;
constexpr uint32_t kDeletedPassing = 14;

using Model = PassingListModel;
using Menu = PassingMenuBuilder;

// Builds a timed passing of one competitor. The units differ between the parameters: seconds is a
// whole-second offset from ten o'clock, while lapTime is already in microseconds. The transponder
// follows from the competitor, so competitor 3 gets 1003, the number SetUp registers for that
// competitor.
RMLapRow Passing(uint32_t id, int64_t seconds, int32_t competitor, uint16_t lap, int64_t lapTime) {
    RMLapRow row = LapRow(id, kTen + seconds * kSecond, competitor, 0,
                          1000 + static_cast<uint32_t>(competitor));
    row.lap = lap;
    row.leadLaps = lap;
    row.lapTime = lapTime;
    row.elapsedTime = seconds * kSecond;
    row.flags |= 1u << 16;  // under green
    row.hits = 30;
    row.strength = 110;
    row.secondTransponder = CRMLapViewRow::kNoTransponder;
    // The universal time is an hour behind the time of day.
    row.time5 = row.passingTime - 3600 * kSecond;
    return row;
}

// Builds a flag row. It belongs to no competitor (-1) and has no transponder. The colour goes into
// the flag bits from 16 upward, the same bits in which Passing stores the 1 for green, and the lap
// time is marked as absent rather than zero.
RMLapRow FlagRow(uint32_t id, int64_t seconds, uint32_t colour) {
    RMLapRow row = LapRow(id, kTen + seconds * kSecond, -1, CRMLapViewRow::kKindFlag, 0);
    row.flags |= colour << 16;
    row.time4 = row.time5 = row.passingTime;
    row.elapsedTime = seconds * kSecond;
    row.lapTime = RMLapRow::kNoTime;
    return row;
}

// Runs the real timing window against the scripted result manager. SetUp fills the echo with a
// run, its competitors and its rows; Open then creates the window and loads the run into it. After
// that a change made in the list only goes out as a message, and the rows change once
// m_echo.Answer() has replied, whereas the Deliver calls push rows to the window unasked.
class PassingListTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget. Member objects are constructed
    // before this body runs, so a widget held by value could come too early; the window is a
    // pointer that View() fills on first use.
    PassingListTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // The run type is changed like any other edit: modified, committed, then answered by the
        // echo. The answer has to be taken before the window opens the run for it to be seen as a
        // race.
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "23", "Clara", "Dahl", 1003},
                                     {4, "31", "David", "Eck", 1004},
                                     {5, "44", "Eva", "Falk", 1005}});
        // A green flag, two laps of five cars, a yellow flag, a manual passing nobody has yet
        // and a deleted passing: fourteen rows.
        std::vector<RMLapRow> rows = {FlagRow(1, 0, 1)};
        // Ids follow the order of creation, not of time. Lap 1 gets ids 2 to 6 at seconds 67 to 71
        // and lap 2 gets 7 to 11 at 133 to 137. The flag at 100 and the manual passing at 101 fall
        // between the laps, so in time order the list reads 1, 2 to 6, 12, 13, 7 to 11, 14.
        uint32_t id = 2;
        for (uint16_t lap = 1; lap <= 2; ++lap) {
            for (int32_t car = 1; car <= 5; ++car) {
                // Lap times rise with the car number in lap 1 (66 to 70 s) and fall in lap 2 (64
                // down to 60 s), so sorting by lap time gives a clearly different order from
                // sorting by time.
                const int64_t lapTime = (60 + car * (lap == 1 ? 1 : -1) + 5) * kSecond;
                rows.push_back(Passing(id++, lap * 66 + car, car, lap, lapTime));
            }
        }
        rows.push_back(FlagRow(kYellowFlag, 100, 2));
        RMLapRow manual = LapRow(13, kTen + 101 * kSecond, -1, CRMLapViewRow::kKindManual, 9991);
        // Bit 0x2 marks the row invalid; it is the same bit the menu test expects after choosing
        // Invalidate.
        manual.flags |= 0x2;
        rows.push_back(manual);
        // The 4 s lap is shorter than all the others, so this row, last by time, moves ahead of
        // the other competitor passings when sorted by lap time.
        RMLapRow deleted = Passing(kDeletedPassing, 140, 3, 3, 4 * kSecond);
        deleted.flags |= 0x1;
        rows.push_back(deleted);
        m_echo.SetLapRows(kRun, rows);
    }
    void TearDown() override {
        // The window goes first because it holds a pointer to the echo's connection and is drawn
        // with the current style table. Clearing the table before that would leave live widgets
        // without it, and leaving it set would keep a pointer to a member about to be destroyed.
        m_window.reset();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Creates and shows the window on the first call and reuses it afterwards. Because creation is
    // put off until then, a test can still deliver settings to the echo before the window exists.
    CPassingView& View() {
        if (!m_window) {
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1100, 640);
            m_window->show();
        }
        return m_window->GetDialog().GetFrame().GetPassingView();
    }
    CLapViewListCtrl& List() { return View().GetList(); }

    // Loads the run into the window. The rows are there only after the echo has answered the
    // requests sent by OpenRun, and the event loop then runs once so that posted layout and paint
    // work is done before a test measures or clicks.
    void Open() {
        View();
        m_window->OpenRun(m_echo.Comm().FindRun(kRun));
        m_echo.Answer();
        QApplication::processEvents();
    }

    // Counts from here on; the echo keeps reading what was sent before.
    void MarkSent() { m_base = m_echo.SentIds().size(); }
    size_t Sent(uint16_t id) const {
        // The ids are kept in a local so that both iterators given to count belong to one and the
        // same vector.
        const std::vector<uint16_t> ids = m_echo.SentIds();
        return static_cast<size_t>(
            std::count(ids.begin() + static_cast<std::ptrdiff_t>(m_base), ids.end(), id));
    }
    // Reads the ids in display order, so the result reflects the current sorting and filter.
    std::vector<uint32_t> Listed() {
        std::vector<uint32_t> ids;
        for (int index = 0; index < List().GetRowCount(); ++index) {
            ids.push_back(List().GetRowAt(index)->GetId());
        }
        return ids;
    }
    // Gives the row's present position, or -1 when it is not listed. Positions shift with each
    // insert, move or sort, so tests look a row up again by its id instead of keeping an old
    // index.
    int IndexOf(uint32_t id) {
        const std::vector<uint32_t> ids = Listed();
        const auto found = std::find(ids.begin(), ids.end(), id);
        return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
    }
    // Takes the middle of the row's cell in column 1 and converts it to screen coordinates, which
    // OnDragOver expects. The row should be scrolled into view; otherwise the point lies outside
    // the viewport.
    QPoint ScreenPointOf(int index) {
        const QRect rect = List().visualRect(List().model()->index(index, 1));
        return List().viewport()->mapToGlobal(rect.center());
    }
    // Whether the lap view the lap chart reads is in time order.
    bool ChartSeesTimeOrder() {
        CRMLapView* view =
            m_window->GetDialog().GetFrame().GetLapchartView().GetLapchart()->GetLapView();
        const CRMLapView::SortedRows& rows = view->GetSortedRows();
        // The strict comparison lets rows with equal times pass in either order.
        return std::is_sorted(rows.begin(), rows.end(),
                              [](const CRMLapViewRow* a, const CRMLapViewRow* b) {
                                  return a->GetPassingTime() < b->GetPassingTime();
                              });
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::unique_ptr<CTimingContainer> m_window;
    size_t m_base = 0;
};

TEST_F(PassingListTest, TheRunsPassingsAreListedInTimeOrderWithTheirTexts) {
    Open();
    ASSERT_EQ(List().GetRowCount(), 14);
    EXPECT_EQ(List().GetItemTextUtf8(0, 2), "Green Flag");
    EXPECT_EQ(List().GetItemTextUtf8(1, 1), "7");
    EXPECT_EQ(List().GetItemTextUtf8(1, 2), "Anna Berg");
    EXPECT_EQ(List().GetItemTextUtf8(1, 8), "10:01:07.000");
    // Row 13 is the deleted passing: at second 140 it is the latest of the fourteen.
    EXPECT_EQ(List().GetItemTextUtf8(13, 17), "Yes");
    EXPECT_EQ(List().GetHeaderText(0), "#");
    EXPECT_EQ(List().GetHeaderText(2), "Name");
    EXPECT_EQ(List().Model().GetHeldBytes(), 0u);
    EXPECT_TRUE(List().isVisible());
    // The list fills the view under the buttons.
    EXPECT_EQ(List().width(), View().width() - 7);
    EXPECT_EQ(List().geometry().bottom() + 1, View().height() - 2);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(View(), "timing", "passing-list")));
}

// Calls the drag steps directly, without mouse events. The flag at 100 s is dropped on Eva's lap
// at 137 s and has to arrive at 137.001 s, directly below that row and still before the deleted
// passing at 140 s.
TEST_F(PassingListTest, AYellowFlagDraggedOntoALaterRowLandsAMillisecondAfterIt) {
    Open();
    const int flag = IndexOf(kYellowFlag);
    const int target = IndexOf(11);  // Eva's second lap, later than the flag
    ASSERT_GE(flag, 0);
    ASSERT_GT(target, flag);
    const int64_t targetTime = List().GetRowAt(target)->GetPassingTime();
    MarkSent();
    // This call has to come first: it puts the flag in hand for the OnDragOver and OnDragEnd calls
    // that follow.
    ASSERT_TRUE(List().CanStartDrag(flag));
    const QPoint over = ScreenPointOf(target);
    List().OnDragOver(&List(), over.x(), over.y());
    EXPECT_EQ(List().GetDropHighlight(), target);
    List().OnDragEnd(&List());
    EXPECT_EQ(Sent(RM_LapRowsChanged), 1u);
    EXPECT_EQ(List().GetRowAt(flag)->GetId(), kYellowFlag) << "nothing moves before the echo";
    m_echo.Answer();
    const CRMLapViewRow* moved = List().GetRowAt(IndexOf(kYellowFlag));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetPassingTime(), targetTime + 1000);
    EXPECT_EQ(IndexOf(kYellowFlag), IndexOf(11) + 1);

    // A drag from another window is not taken, even while this list has a row in hand: no row
    // highlighted, and the no-drop cursor.
    MarkSent();
    ASSERT_TRUE(List().CanStartDrag(IndexOf(kYellowFlag)));
    ZelDragSource drag(View());
    drag.Begin(QImage(), QPoint(0, 0));
    const QPoint again = ScreenPointOf(IndexOf(4));
    List().OnDragOver(&View(), again.x(), again.y());
    EXPECT_EQ(List().GetDropHighlight(), -1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    drag.Cancel();
    List().OnDragEnd(&View());
    EXPECT_EQ(Sent(RM_LapRowsChanged), 0u);

    // A competitor's passing, and any row under a filter, stay where they are.
    EXPECT_FALSE(List().CanStartDrag(IndexOf(2)));
    View().ShowPassingsOf({1});
    // Flags stay listed under a competitor filter, so the lookup finds a real row here and the
    // refusal comes from the filter, not from an index of -1.
    EXPECT_FALSE(List().CanStartDrag(IndexOf(kYellowFlag)));
}

// The same drag with the mouse: the drag source clears the list's highlight before it hands over
// the drop, and the list still moves the flag onto the row the mouse was over.
TEST_F(PassingListTest, AYellowFlagDraggedWithTheMouseLandsAfterTheRowItIsDroppedOn) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View()));
    const int flag = IndexOf(kYellowFlag);
    const int target = IndexOf(11);
    ASSERT_GT(target, flag);
    const int64_t targetTime = List().GetRowAt(target)->GetPassingTime();
    MarkSent();
    const auto centre = [this](int index) {
        return List().visualRect(List().model()->index(index, 1)).center();
    };
    // Sends the event straight to the viewport and returns once it is handled, so each expectation
    // can follow at once. The buttons argument is the state after the event, which is why the
    // release passes none.
    const auto mouse = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, List().viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(List().viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, centre(flag), Qt::LeftButton);
    // The 30 pixels are meant to exceed the drag start distance, so the press turns into a drag.
    // Only the next move goes to the target.
    mouse(QEvent::MouseMove, centre(flag) + QPoint(30, 2), Qt::LeftButton);
    ASSERT_TRUE(List().IsDragging());
    mouse(QEvent::MouseMove, centre(target), Qt::LeftButton);
    ASSERT_EQ(List().GetDropHighlight(), target);
    mouse(QEvent::MouseButtonRelease, centre(target), Qt::NoButton);
    EXPECT_FALSE(List().IsDragging());
    EXPECT_EQ(Sent(RM_LapRowsChanged), 1u) << "the drop sent no move";
    m_echo.Answer();
    const CRMLapViewRow* moved = List().GetRowAt(IndexOf(kYellowFlag));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetPassingTime(), targetTime + 1000);
}

TEST_F(PassingListTest, SortingByLapTimeWhileRowsArriveLeavesTheChartInTimeOrder) {
    Open();
    List().SetSortColumn(Model::kLapTime, true);
    // Compares the raw lapTime values, so flag rows take part with the value that stands for no
    // time.
    const auto lapTimesAscending = [this] {
        std::vector<int64_t> times;
        for (int index = 0; index < List().GetRowCount(); ++index) {
            times.push_back(List().GetRowAt(index)->GetFields().lapTime);
        }
        return std::is_sorted(times.begin(), times.end());
    };
    EXPECT_TRUE(lapTimesAscending());
    List().SetRowSelected(IndexOf(7), true);  // Anna's second lap
    for (int32_t car = 1; car <= 5; ++car) {
        // The new laps last 63, 64, 62, 63 and 64 s. They land among the existing 60 to 64 s laps,
        // partly as ties, while their passing times of 201 to 205 s put them at the end of the
        // chart's order. Three of them are shorter than Anna's selected 64 s lap and push it down
        // the list.
        m_echo.DeliverRowAdded(
            Passing(20 + static_cast<uint32_t>(car), 200 + car, car, 3, (62 + car % 3) * kSecond));
    }
    QApplication::processEvents();
    EXPECT_EQ(List().GetRowCount(), 19);
    EXPECT_TRUE(lapTimesAscending());
    EXPECT_TRUE(ChartSeesTimeOrder());
    EXPECT_EQ(List().GetSelectedPassings(), std::vector<uint32_t>{7})
        << "the selection stays on its row while rows come in between";
    Screenshot::Write(View(), "timing", "passing-list-by-lap-time");
}

TEST_F(PassingListTest, TheMenuCorrectsTheSelectedRowsInOneMessage) {
    Open();
    List().SetRowSelected(1, true);
    List().SetRowSelected(2, true);
    MarkSent();
    // The choice is queued before the menu is opened, since ShowContextMenu returns only after the
    // menu runner has given its answer and the list has acted on it.
    m_services.menuRunner.choices.push_back(Menu::kInvalidate);
    List().ShowContextMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown.front().size(), 5u) << "several rows: four entries";
    EXPECT_EQ(Sent(RM_LapRowsChanged), 1u);
    // The selection is dropped as soon as the correction is sent, before the echo answers; the
    // invalid bit shows up only after Answer.
    EXPECT_TRUE(List().GetSelectedPassings().empty());
    m_echo.Answer();
    EXPECT_NE(List().GetRowAt(1)->GetFlags() & 0x2, 0u);
    EXPECT_NE(List().GetRowAt(2)->GetFlags() & 0x2, 0u);

    // One row: the switch sub-menu lists the four others by their ids.
    List().SetRowSelected(3, true);
    // A choice of 0 closes the menu without a command. The count of sent messages below runs from
    // the MarkSent above, so it stays at the 1 from the invalidation.
    m_services.menuRunner.choices.push_back(0);
    List().ShowContextMenu({10, 10});
    const std::vector<ZMenuItem>& items = m_services.menuRunner.shown.back();
    const auto sub = std::find_if(items.begin(), items.end(),
                                  [](const ZMenuItem& item) { return item.IsPopup(); });
    ASSERT_NE(sub, items.end());
    std::vector<int64_t> ids;
    for (const ZMenuItem& entry : sub->items) {
        ids.push_back(entry.data);
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 4, 5})) << "not the row's own competitor";
    EXPECT_EQ(Sent(RM_LapRowsChanged), 1u) << "nothing chosen, nothing sent";
}

TEST_F(PassingListTest, ARowThatGoesWhileItsMenuIsOpenIsNotCorrected) {
    Open();
    const int row = IndexOf(6);
    List().SetRowSelected(row, true);
    MarkSent();
    // Runs between opening the menu and returning its choice, so the row disappears after the
    // operator has selected it and before Delete takes effect.
    m_services.menuRunner.whileShown = [this] {
        // The server's update names every row but 6.
        std::vector<RMLapRow> kept;
        for (const RMLapRow& held : m_echo.Rows(kRun)) {
            if (held.rowId != 6) {
                kept.push_back(held);
            }
        }
        // An update that lacks a row removes it from the list. Row 6 was at index 5, and the
        // yellow flag moves up into that place; a selection kept by index would now delete the
        // flag.
        m_echo.DeliverRows(RM_LapRowsUpdate, kept);
    };
    m_services.menuRunner.choices.push_back(Menu::kDelete);
    List().ShowContextMenu({10, 10});
    EXPECT_EQ(Sent(RM_LapRowsChanged), 0u);
    EXPECT_EQ(List().GetRowCount(), 13);
    EXPECT_EQ(IndexOf(6), -1);
    EXPECT_TRUE(List().GetSelectedPassings().empty()) << "no other row took the selection";
}

TEST_F(PassingListTest, InsertManualPassingActsWhileTheRunIsRunning) {
    Open();
    // Inserting depends on the run being in progress, so this is checked first; otherwise a
    // failure further down could merely mean that the scripted run was not running.
    ASSERT_NE(m_echo.Comm().FindRun(kRun)->GetFlags() & Menu::kRunRunning, 0u);
    List().SetRowSelected(IndexOf(4), true);
    const int64_t time = List().GetRowAt(IndexOf(4))->GetPassingTime();
    MarkSent();
    m_services.menuRunner.choices.push_back(Menu::kInsertManual);
    List().ShowContextMenu({10, 10});
    m_echo.Answer();
    const std::vector<RMLapRow>& rows = m_echo.Rows(kRun);
    // The id of the new row is not known beforehand, so it is looked up by time: a millisecond
    // after the selected passing, here 10:01:09.001, where SetUp placed no row.
    const auto manual = std::find_if(rows.begin(), rows.end(), [time](const RMLapRow& row) {
        return row.passingTime == time + 1000;
    });
    ASSERT_NE(manual, rows.end()) << "the run control added the manual passing";
    // The kind of a row sits in three bits of the flags, starting at bit 2.
    EXPECT_EQ((manual->flags >> 2) & 0x7, CRMLapViewRow::kKindManual);
}

TEST_F(PassingListTest, TheFilterShowsNewFlagsButNotOtherCompetitorsPassings) {
    Open();
    m_window->GetDialog().GetManager().ShowPassingsOf({2});
    EXPECT_TRUE(View().GetShowAllButton().isVisible());
    // Ben's two laps are 3 and 8. Both flags stay although they have no competitor, while the
    // manual passing, which has none either, is hidden.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 3, kYellowFlag, 8}));
    m_echo.DeliverRowAdded(Passing(30, 300, 4, 3, 66 * kSecond));
    m_echo.DeliverRowAdded(FlagRow(31, 301, 4));
    m_echo.DeliverRowAdded(Passing(32, 302, 2, 3, 66 * kSecond));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 3, kYellowFlag, 8, 31, 32}));
    View().GetShowAllButton().click();
    // The hidden rows were kept, not dropped: the 14 from SetUp and all 3 delivered under the
    // filter are back.
    EXPECT_EQ(List().GetRowCount(), 17);
}

TEST_F(PassingListTest, NewPassingsAreFollowedOnlyWhileTheEndIsInView) {
    Open();
    // At this height the fourteen rows do not fit, so the list has a scroll range and its end can
    // be in or out of view.
    List().resize(List().width(), 120);
    List().scrollToBottom();
    for (uint32_t id = 40; id < 80; ++id) {
        // Passing times grow with the id, from 440 to 479 s, so in time order each new row is
        // added at the very end. The later one at 500 s is too.
        m_echo.DeliverRowAdded(
            Passing(id, 400 + id, 1 + static_cast<int32_t>(id % 5), 4, 66 * kSecond));
    }
    // Events are processed before the scroll bar is read, because an item view may put off its
    // layout and the new scroll range until then.
    QApplication::processEvents();
    QScrollBar* bar = List().verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the end was in view and stays so";
    bar->setValue(0);
    m_echo.DeliverRowAdded(Passing(80, 500, 1, 5, 66 * kSecond));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "the operator looks at older rows";
}

TEST_F(PassingListTest, TheTimingManagerSelectsAPassingForTheLapChart) {
    Open();
    CTimingManager& manager = m_window->GetDialog().GetManager();
    List().SetRowSelected(1, true);
    // Selecting from the manager replaces the operator's selection instead of adding to it: row 1,
    // id 2, is no longer selected afterwards.
    manager.SelectPassing(9);
    EXPECT_EQ(List().GetSelectedPassings(), std::vector<uint32_t>{9});
    m_services.menuRunner.choices.push_back(0);
    manager.ShowPassingListMenu();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown.front().front().command, Menu::kDelete);
    // An id that is not in the list clears the selection rather than leaving the old row selected.
    manager.SelectPassing(999);
    EXPECT_TRUE(List().GetSelectedPassings().empty());
}

TEST_F(PassingListTest, TheCameraPhotoOpensTheCameraServersAddressForThePassing) {
    // The setting is delivered before Open, so it is already known when the window is created.
    m_echo.Deliver(DM_SetSetting, [](CVxBuffer& b) {
        DMSetting{"AlKamelCameraHostURLKey", "http://camera"}.WriteTo(b);
    });
    Open();
    List().SetRowSelected(IndexOf(3), true);  // Ben's first lap, 10:01:08
    m_services.menuRunner.choices.push_back(Menu::kShowCameraPhoto);
    List().ShowContextMenu({10, 10});
    ASSERT_EQ(m_services.urlOpener.opened.size(), 1u);
    EXPECT_EQ(m_services.urlOpener.opened.front(),
              "http://camera/Show_Event_TM?Event_Time=32468000&Event_Circuit_Point=1.0.0"
              "&GMT=3600000");
}

TEST_F(PassingListTest, AFlagDraggedAboveTheRowsScrollsTheListUp) {
    Open();
    List().resize(List().width(), 120);
    List().scrollToBottom();
    QScrollBar* bar = List().verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    const int start = bar->value();
    const int flag = IndexOf(kYellowFlag);
    // Scrolling to the end may have pushed the flag out of view, and a press needs it inside the
    // viewport. The position reached here is the one the automatic scrolling is measured against.
    List().scrollTo(List().model()->index(flag, 1));
    QApplication::processEvents();
    const int shown = bar->value();
    const QPoint press = List().visualRect(List().model()->index(flag, 1)).center();
    const auto mouse = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, List().viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(List().viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
    // Moves just far enough to start the drag while the pointer is still near the row.
    mouse(QEvent::MouseMove, press + QPoint(0, -QApplication::startDragDistance() - 2),
          Qt::LeftButton);
    ASSERT_TRUE(List().IsDragging());
    // Ten pixels above the viewport. No further mouse move follows, so the list has to keep
    // scrolling by itself while events are processed, hence the wait below.
    mouse(QEvent::MouseMove, QPoint(press.x(), -10), Qt::LeftButton);
    EXPECT_TRUE(ProcessEventsUntil([&] { return bar->value() < shown; }));
    mouse(QEvent::MouseButtonRelease, QPoint(press.x(), -10), Qt::NoButton);
    EXPECT_FALSE(List().IsDragging());
    const int stopped = bar->value();
    EXPECT_LE(stopped, start);
    // Gives any scroll step still pending a chance to run; the position has to stay the same once
    // the button is released.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), stopped) << "the scrolling ends with the drag";
}

}  // namespace
