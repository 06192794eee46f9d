// The task pane's groups and links: index checks, renaming, layout and hit tests.
#include "console/ui/TasksModel.h"
#include "platform/ui/ZLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the task pane's model without a window: the row height and a text measuring function
// stand in for the font. The fixture builds two groups and catches the log, and the tests then
// call the model by index, by command number or by mouse position. Layout has to run before any
// hit test, because it fills in the rectangles that the mouse calls compare with. Hover and click
// share one hot task, which disabling, removing and mouse moves must keep up to date.
constexpr int kRow = 24;

// Captions are 7 pixels a character, 8 in bold.
int Width(const std::string& text, bool bold) {
    return static_cast<int>(text.size()) * (bold ? 8 : 7);
}

class TasksModelTest : public ::testing::Test {
protected:
    TasksModelTest() {
        // The sink writes into this object, so the destructor puts the former one back while the
        // log vector still exists.
        m_oldSink = ZLog::SetSink([this](std::string_view line) { log.emplace_back(line); });
        const int first = tasks.AddGroup("Event");
        // The arguments after the group are caption, command, image, bold and enabled. This link
        // is the only bold one, and "Delete" below is the only disabled one; the layout and mouse
        // tests depend on both.
        tasks.AddTask(first, "New event", 100, 0, true, true);
        tasks.AddTask(first, "Delete", 101, 1, false, false);
        const int second = tasks.AddGroup("Run");
        tasks.AddTask(second, "Start", 200, -1, false, true);
    }
    ~TasksModelTest() override { ZLog::SetSink(m_oldSink); }

    TasksModel tasks;
    std::vector<std::string> log;

private:
    ZLog::Sink m_oldSink;
};

TEST_F(TasksModelTest, EveryIndexIsCheckedAndRefusedWithALogLine) {
    struct Call {
        const char* name;
        std::function<bool()> call;
    };
    // Each entry turns its answer into a bool that is false on refusal: AddTask gives a negative
    // index and GetTask a null pointer. The indices lie just below, just past and far outside the
    // range.
    const std::vector<Call> calls = {
        {"AddTask -1", [this] { return tasks.AddTask(-1, "x", 1, -1, false, true) >= 0; }},
        {"AddTask 2", [this] { return tasks.AddTask(2, "x", 1, -1, false, true) >= 0; }},
        {"SetTaskState -1", [this] { return tasks.SetTaskState(0, -1, true); }},
        {"SetTaskState 2", [this] { return tasks.SetTaskState(0, 2, true); }},
        {"SetTask", [this] { return tasks.SetTask(5, 0, "x", -1, false); }},
        {"UpdateTask", [this] { return tasks.UpdateTask(1, 1, 0, false); }},
        {"RemoveGroup -1", [this] { return tasks.RemoveGroup(-1); }},
        {"RemoveGroup 2", [this] { return tasks.RemoveGroup(2); }},
        {"SetGroupCaption", [this] { return tasks.SetGroupCaption(-3, "x"); }},
        {"ExpandGroup", [this] { return tasks.ExpandGroup(9, false); }},
        {"GetTask", [this] { return tasks.GetTask(INT32_MIN, 0) != nullptr; }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Cleared before each call, so the count of one belongs to that call alone.
        log.clear();
        EXPECT_FALSE(call.call());
        EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(tasks.GetGroupCaption(7), "");
    // The refused calls must leave the model as it was: two groups, and two tasks in the first.
    ASSERT_EQ(tasks.GetGroups().size(), 2u);
    EXPECT_EQ(tasks.GetGroups()[0]->tasks.size(), 2u);
    EXPECT_FALSE(tasks.EnableTask(999, true)) << "an unknown command";
    EXPECT_FALSE(tasks.RemoveTask(999));
}

TEST_F(TasksModelTest, RenamingAndStates) {
    // The answer says whether caption or image changed. The bold flag passed here differs from the
    // stored one, but that alone is no change.
    EXPECT_FALSE(tasks.SetTaskText(100, "New event", -1, false)) << "same caption, image -1";
    EXPECT_FALSE(tasks.SetTaskText(100, "New event", 0, false)) << "same caption and image";
    EXPECT_TRUE(tasks.SetTaskText(100, "New event", 3, false));
    EXPECT_EQ(tasks.FindTask(100)->image, 3);
    EXPECT_FALSE(tasks.FindTask(100)->bold) << "the bold flag comes with a new image";
    EXPECT_TRUE(tasks.SetTaskText(100, "Add event", -1, true));
    EXPECT_EQ(tasks.FindTask(100)->caption, "Add event");
    EXPECT_FALSE(tasks.FindTask(100)->bold) << "image -1 leaves image and bold";
    EXPECT_FALSE(tasks.SetTaskText(555, "x", -1, false));

    EXPECT_TRUE(tasks.ExpandGroup(0, false));
    EXPECT_FALSE(tasks.ExpandGroup(0, false)) << "no change";
    EXPECT_TRUE(tasks.SetGroupCaption(1, "Runs"));
    EXPECT_EQ(tasks.GetGroupCaption(1), "Runs");
    // Removing a group moves the later ones down, so "Runs" is found at index 0 instead of 1.
    EXPECT_TRUE(tasks.RemoveGroup(0));
    EXPECT_EQ(tasks.GetGroupCaption(0), "Runs");

    ZMenuItem tools = ZMenuItem::Command(0, "Tools");
    tools.popup = true;
    tools.items = {ZMenuItem::Command(7, "Import"), ZMenuItem::Separator(),
                   ZMenuItem::Command(8, "Export")};
    ZMenuItem empty = ZMenuItem::Command(0, "Empty");
    empty.popup = true;
    // Loading replaces the "Runs" group that was left. Only popups become groups, so the loose
    // command is dropped, and the separator makes no task: "Export" follows "Import" at index 1.
    tasks.LoadFromMenu({tools, ZMenuItem::Command(9, "loose"), empty});
    ASSERT_EQ(tasks.GetGroups().size(), 2u) << "a popup without items is an empty group";
    EXPECT_EQ(tasks.GetGroups()[0]->caption, "Tools");
    ASSERT_EQ(tasks.GetGroups()[0]->tasks.size(), 2u);
    EXPECT_EQ(tasks.GetGroups()[0]->tasks[1]->command, 8u);
}

TEST_F(TasksModelTest, LayoutAndHitTestOnTheCaptionOnly) {
    // Group 0 from y 0: band 26, tasks at 27 and 51; group 1 from 27 + 48 + 20 = 95.
    EXPECT_EQ(tasks.Layout(200, kRow, Width), 95 + 27 + kRow + 20);
    const TasksModel::Task& add = *tasks.GetTask(0, 0);
    EXPECT_EQ(add.row, (ZRect{11, 27, 189, 51}));
    // The link starts 20 pixels into the row and is as wide as the bold caption: 9 characters of 8
    // pixels make 72, so it ends before x = 103.
    EXPECT_EQ(add.link, (ZRect{31, 27, 31 + 9 * 8, 51}));
    EXPECT_EQ(tasks.GetTask(1, 0)->row.top, 95 + 27);

    EXPECT_EQ(tasks.HitTest({5, 30}), &add) << "the link reaches left to x = 5";
    EXPECT_EQ(tasks.HitTest({4, 30}), nullptr);
    EXPECT_EQ(tasks.HitTest({31 + 72, 30}), nullptr) << "the row right of the caption is no link";
    EXPECT_EQ(tasks.HitTest({40, 10}), nullptr) << "headers are not hit";
    EXPECT_EQ(tasks.HitTest({40, 55}), nullptr) << "a disabled task is never hit";

    std::vector<ZRect> repaint;
    EXPECT_TRUE(tasks.MouseMove({40, 30}, &repaint));
    EXPECT_TRUE(add.hot);
    ASSERT_EQ(repaint.size(), 1u);
    // The area to repaint starts at the pane's left edge, not at the link's 31, so it also covers
    // what is drawn left of the caption.
    EXPECT_EQ(repaint[0].left, 0);
    EXPECT_FALSE(tasks.MouseMove({41, 31})) << "moving within one task changes nothing";
    // A click answers the command of the hot task and switches its highlight off, but the task
    // stays the hot one. Moving on within it is therefore no change and does not light it up
    // again.
    EXPECT_EQ(tasks.Click(), 100u);
    EXPECT_FALSE(add.hot) << "drawn plain after the click until the mouse leaves";
    EXPECT_EQ(tasks.GetHotTask(), &add);
    EXPECT_FALSE(tasks.MouseMove({41, 31}));
    repaint.clear();
    EXPECT_TRUE(tasks.MouseMove({40, 55}, &repaint)) << "over the disabled task: none is hot";
    EXPECT_EQ(tasks.GetHotTask(), nullptr);
    EXPECT_EQ(tasks.Click(), 0u);

    tasks.MouseMove({40, 30});
    EXPECT_TRUE(tasks.EnableTask(100, false));
    EXPECT_FALSE(add.hot) << "a disabled task is never hot";
    // The second group starts at 95 and its task fills 122 to 146, so y = 132 makes "Start" hot
    // before it is removed.
    tasks.MouseMove({40, 100 + 27 + 5});
    EXPECT_TRUE(tasks.RemoveTask(200));
    EXPECT_EQ(tasks.GetHotTask(), nullptr) << "a removed task is forgotten";

    tasks.ExpandGroup(0, false);
    // The first group is folded and the second lost its only task, so both shrink to their band
    // and the gap below it: 47 + 47 = 94.
    EXPECT_EQ(tasks.Layout(200, kRow, Width), 27 + 20 + 27 + 20)
        << "a collapsed group keeps its band";
}

}  // namespace
