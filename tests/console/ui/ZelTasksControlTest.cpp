// The task pane on screen: hover and clicks reaching the page as commands, disabled tasks, the
// scroll bar coming and going with the content, and its picture.
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTasksControl.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/ZLog.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page that notes the commands it gets.
class Page : public QWidget, public ZWnd {
public:
    // QWidget is the first base class, so the widget is already constructed when ZWnd receives its
    // pointer.
    Page() : ZWnd(this) {}
    std::vector<uint32_t> commands;

protected:
    bool OnCommand(uint32_t id) override {
        commands.push_back(id);
        return true;
    }
};

// Puts a pane with two groups on a visible page. Group 0 has "New event" and the disabled "Delete
// event", group 1 has "Start run". The tests address tasks by these indexes or by their command
// ids.
class ZelTasksControlTest : public ::testing::Test {
protected:
    ZelTasksControlTest() {
        OffscreenApplication::Get();
        CZelStyleTable::SetCurrent(&styles);
        // The sink writes into this object's log, so the destructor must put the old one back
        // before the log is destroyed.
        m_oldSink = ZLog::SetSink([this](std::string_view line) { log.emplace_back(line); });
        page.resize(260, 420);
        tasks = new CZelTasksControl();
        tasks->Create({10, 10, 230, 410}, &page, 1001);
        // The tasks below refer to these pictures by index, 0 and 1. "Start run" passes -1, which
        // is no index into the list.
        images = {ZBitmap(16, 16, 0xFF2060C0), ZBitmap(16, 16, 0xFFC04020)};
        tasks->InitAppearance(&images, CZelTasksControl::kDefaultFrameColor, 10115);
        const int event = tasks->AddGroup("Event");
        tasks->AddTask(event, "New event", 34401, 0, true, true);
        tasks->AddTask(event, "Delete event", 34402, 1, false, false);
        const int run = tasks->AddGroup("Run");
        tasks->AddTask(run, "Start run", 34410, -1, false, true);
        // Qt calls a child widget visible only while its parents are, so the scroll bar checks
        // need a page that is shown.
        page.show();
        // A constructor cannot use the ASSERT macros, because they return from the function;
        // EXPECT records the failure and carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    ~ZelTasksControlTest() override {
        ZLog::SetSink(m_oldSink);
        // The style table is a member of the fixture and is about to be destroyed, so the global
        // pointer to it is cleared first.
        CZelStyleTable::SetCurrent(nullptr);
    }

    // The middle of the task's caption, in the pane.
    QPoint CaptionPoint(int group, int task) const {
        const TasksModel::Task& target = *tasks->Tasks().GetTask(group, task);
        // The result is in content coordinates. These match the pane's only while it is scrolled
        // to the top; otherwise the caller subtracts the scroll position. The indexes must exist,
        // since the task pointer is used unchecked.
        return {target.link.left + 3, (target.link.top + target.link.bottom) / 2};
    }
    void Hover(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, tasks->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // The event is delivered directly and handled before the call returns, so the hot task can
        // be checked on the next line without waiting.
        QApplication::sendEvent(tasks, &move);
    }

    // The application comes before the widgets.
    const bool m_application = (OffscreenApplication::Get(), true);
    CZelStyleTable styles;
    Page page;
    CZelTasksControl* tasks;
    CZelTasksControl::ImageList images;
    std::vector<std::string> log;

private:
    ZLog::Sink m_oldSink;
};

TEST_F(ZelTasksControlTest, ClickPostsTheCommandToThePage) {
    // A task has to be hot before a click counts, so the mouse moves there first.
    Hover(CaptionPoint(0, 0));
    ASSERT_NE(tasks->Tasks().GetHotTask(), nullptr);
    EXPECT_EQ(tasks->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tasks, Qt::LeftButton, {}, CaptionPoint(0, 0));
    EXPECT_TRUE(page.commands.empty()) << "posted, so it arrives after the click";
    ASSERT_TRUE(ProcessEventsUntil([this] { return !page.commands.empty(); }));
    EXPECT_EQ(page.commands, (std::vector<uint32_t>{34401}));

    const TasksModel::Task& start = *tasks->Tasks().GetTask(1, 0);
    // This is the same row, 20 to the right of the caption's end.
    Hover({start.link.right + 20, start.link.top + 5});
    EXPECT_EQ(tasks->Tasks().GetHotTask(), nullptr) << "the row beside the caption is no link";
    EXPECT_EQ(tasks->cursor().shape(), Qt::ArrowCursor);
}

// A pane without a header picture (picture 0) draws none and looks for no resource: the log
// keeps no "Unable to load resource." line for it.
TEST_F(ZelTasksControlTest, APaneWithoutAHeaderPictureLooksForNone) {
    std::vector<std::string> printed;
    // The debug sink is separate from the log sink that the fixture sets. It refers to a local
    // vector, so the previous sink goes back before the test ends.
    const DebugSink previous =
        SetDebugSink([&](std::string_view line) { printed.emplace_back(line); });
    tasks->InitAppearance(&images, CZelTasksControl::kDefaultFrameColor,
                          CZelTasksControl::kNoHeaderImage);
    tasks->SetHeaderImage(CZelTasksControl::kNoHeaderImage);
    SetDebugSink(previous);
    EXPECT_EQ(printed, std::vector<std::string>{});
}

TEST_F(ZelTasksControlTest, DisabledTasksAreNeverHotOrClickable) {
    Hover(CaptionPoint(0, 1));
    EXPECT_EQ(tasks->Tasks().GetHotTask(), nullptr);
    QTest::mouseClick(tasks, Qt::LeftButton, {}, CaptionPoint(0, 1));
    // "Delete event" was disabled from the start, whereas this task is switched off later; both
    // have to refuse hover and click.
    tasks->EnableTask(34401, false);
    Hover(CaptionPoint(0, 0));
    QTest::mouseClick(tasks, Qt::LeftButton, {}, CaptionPoint(0, 0));
    tasks->EnableTask(34410, true);
    QTest::mouseClick(tasks, Qt::LeftButton, {}, CaptionPoint(1, 0));  // never hovered: not hot
    Hover(CaptionPoint(1, 0));
    QTest::mouseClick(tasks, Qt::LeftButton, {}, CaptionPoint(1, 0));
    // Commands arrive in the order they were posted, so one from an earlier click would come
    // before 34410 and show up in the comparison.
    ASSERT_TRUE(ProcessEventsUntil([this] { return !page.commands.empty(); }));
    EXPECT_EQ(page.commands, (std::vector<uint32_t>{34410}));
}

TEST_F(ZelTasksControlTest, RenamingTheSameWayRepaintsNothing) {
    // The counter only grows, so the test compares it with its value before the calls.
    const int before = tasks->GetRepaintRequests();
    EXPECT_FALSE(tasks->SetTaskText(34401, "New event", -1, false));
    EXPECT_EQ(tasks->GetRepaintRequests(), before);
    EXPECT_TRUE(tasks->SetTaskText(34401, "Add an event", -1, false));
    EXPECT_GT(tasks->GetRepaintRequests(), before);
    // Leaves only the lines of the three refused calls below to be counted.
    log.clear();
    // Each call has an index out of range: group -1, group 2 where only 0 and 1 exist, and task 5
    // in a group of two.
    EXPECT_EQ(tasks->AddTask(-1, "x", 1, -1, false, true), -1);
    EXPECT_FALSE(tasks->RemoveGroup(2));
    EXPECT_FALSE(tasks->SetTaskState(0, 5, true));
    EXPECT_EQ(log.size(), 3u) << "each refused index is logged";
    EXPECT_EQ(tasks->GetGroupCaption(1), "Run");
}

TEST_F(ZelTasksControlTest, ScrollBarComesAndGoesWithTheContent) {
    EXPECT_FALSE(tasks->ScrollBar().isVisible());
    const int extra = tasks->AddGroup("Tools");
    for (int i = 0; i < 14; ++i)
        tasks->AddTask(extra, "Tool " + std::to_string(i), 35000 + i, -1, false, true);
    EXPECT_TRUE(tasks->ScrollBar().isVisible());
    // With this maximum, scrolling to the end puts the last line of the content at the pane's
    // lower edge.
    EXPECT_EQ(tasks->ScrollBar().maximum(), tasks->Tasks().GetContentHeight() - tasks->height());
    EXPECT_EQ(tasks->ScrollBar().pageStep(), tasks->height());
    const std::string shot = Screenshot::Write(page, "console_ui", "tasks");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));

    tasks->ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The bar started at 0, so its value is the distance of one page step: kPageScroll, although
    // pageStep() is the pane's height.
    EXPECT_EQ(tasks->ScrollBar().value(), CZelTasksControl::kPageScroll);
    const QPoint last = CaptionPoint(2, 13);
    tasks->ScrollBar().setValue(tasks->ScrollBar().maximum());
    // The caption point counts from the top of the content, so the scroll position is taken off to
    // get the place in the pane.
    Hover({last.x(), last.y() - tasks->ScrollBar().maximum()});
    ASSERT_NE(tasks->Tasks().GetHotTask(), nullptr);
    EXPECT_EQ(tasks->Tasks().GetHotTask()->command, 35013u) << "hit in content coordinates";

    EXPECT_TRUE(tasks->RemoveGroup(extra));
    EXPECT_FALSE(tasks->ScrollBar().isVisible());
}

}  // namespace
