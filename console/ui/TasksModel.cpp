/*
 * Keeps a task pane's groups and links in memory and works out where they sit and which link the
 * mouse is over. Edits come in by index, checked by CheckedGroup and CheckedTask, or by command,
 * where the first match in pane order is taken. Layout writes the rectangles that HitTest,
 * MouseMove and painting read, so it has to run again after a change to groups, tasks, captions or
 * collapsed state. MouseMove records the hot task in m_hot, and Click answers from that record.
 * Since m_hot points into the owned tasks, code that destroys tasks clears it first.
 */
#include "console/ui/TasksModel.h"

#include "platform/ui/ZLog.h"

#include <algorithm>

namespace {

// The right and bottom edges lie outside, so a point on the border of two stacked rows belongs to
// the lower one alone.
bool Contains(const ZRect& rect, ZPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

int TasksModel::AddGroup(const std::string& caption) {
    auto group = std::make_unique<Group>();
    group->caption = caption;
    // Groups and tasks are held by pointer, so growing a vector does not move them and m_hot stays
    // valid.
    m_groups.push_back(std::move(group));
    return static_cast<int>(m_groups.size()) - 1;
}

int TasksModel::AddTask(int group, const std::string& caption, uint32_t command, int image,
                        bool bold, bool enabled) {
    Group* target = CheckedGroup(group, "AddTask");
    if (!target)
        return -1;
    auto task = std::make_unique<Task>();
    task->caption = caption;
    task->command = command;
    task->image = image;
    task->bold = bold;
    task->enabled = enabled;
    target->tasks.push_back(std::move(task));
    return static_cast<int>(target->tasks.size()) - 1;
}

bool TasksModel::EnableTask(uint32_t command, bool enabled) {
    Task* task = FindTask(command);
    if (!task)
        return false;
    task->enabled = enabled;
    // Only the highlight goes here; m_hot may still name the disabled task until the next
    // MouseMove, which is why Click tests enabled itself.
    if (!enabled)
        task->hot = false;
    return true;
}

bool TasksModel::SetTaskState(int group, int task, bool enabled) {
    Task* target = CheckedTask(group, task, "SetTaskState");
    if (!target)
        return false;
    target->enabled = enabled;
    if (!enabled)
        target->hot = false;
    return true;
}

// With several tasks under one command, each call changes one of them. If two tasks have command 7
// and caption "A", setting "B" changes the first, the same call again changes the second, and a
// third returns false. A difference in bold alone does not count as a change.
bool TasksModel::SetTaskText(uint32_t command, const std::string& caption, int image, bool bold) {
    for (const auto& group : m_groups) {
        for (const auto& task : group->tasks) {
            if (task->command != command)
                continue;
            if (task->caption == caption && (image == -1 || task->image == image))
                continue;
            task->caption = caption;
            if (image != -1) {
                task->image = image;
                task->bold = bold;
            }
            return true;
        }
    }
    return false;
}

bool TasksModel::SetTask(int group, int task, const std::string& caption, int image, bool bold) {
    Task* target = CheckedTask(group, task, "SetTask");
    if (!target)
        return false;
    target->caption = caption;
    // An image of -1 means "keep the picture", and bold is then kept too.
    if (image != -1) {
        target->image = image;
        target->bold = bold;
    }
    return true;
}

bool TasksModel::UpdateTask(int group, int task, int image, bool bold) {
    Task* target = CheckedTask(group, task, "UpdateTask");
    if (!target)
        return false;
    // Unlike in SetTask, -1 is stored as it is and leaves the task without a picture.
    target->image = image;
    target->bold = bold;
    return true;
}

bool TasksModel::RemoveTask(uint32_t command) {
    for (const auto& group : m_groups) {
        auto& tasks = group->tasks;
        const auto found = std::find_if(tasks.begin(), tasks.end(), [command](const auto& task) {
            return task->command == command;
        });
        if (found != tasks.end()) {
            // Must come before the erase, which destroys the task and would leave m_hot dangling.
            Forget(found->get());
            tasks.erase(found);
            return true;
        }
    }
    return false;
}

bool TasksModel::RemoveGroup(int group) {
    Group* target = CheckedGroup(group, "RemoveGroup");
    if (!target)
        return false;
    // The tasks die with their group, so m_hot is released first if it is one of them. Groups
    // behind the erased one move down by one index.
    for (const auto& task : target->tasks)
        Forget(task.get());
    m_groups.erase(m_groups.begin() + group);
    return true;
}

void TasksModel::RemoveAllGroups() {
    m_hot = nullptr;
    m_groups.clear();
}

bool TasksModel::SetGroupCaption(int group, const std::string& caption) {
    Group* target = CheckedGroup(group, "SetGroupCaption");
    if (!target)
        return false;
    target->caption = caption;
    return true;
}

std::string TasksModel::GetGroupCaption(int group) const {
    const Group* target = CheckedGroup(group, "GetGroupCaption");
    return target ? target->caption : std::string();
}

bool TasksModel::ExpandGroup(int group, bool expanded) {
    Group* target = CheckedGroup(group, "ExpandGroup");
    // False covers both a bad index and a group already in the wanted state; either way there is
    // nothing to lay out or repaint.
    if (!target || target->collapsed == !expanded)
        return false;
    target->collapsed = !expanded;
    // A collapsed group's links are not shown, so a hot task among them must stop being hot, or
    // Click would still return its command.
    if (target->collapsed && m_hot &&
        std::any_of(target->tasks.begin(), target->tasks.end(),
                    [this](const auto& task) { return task.get() == m_hot; })) {
        m_hot->hot = false;
        m_hot = nullptr;
    }
    return true;
}

// Replaces the whole content. Commands at the menu's top level, separators and nested popups are
// left out; a popup without commands still becomes an empty group.
void TasksModel::LoadFromMenu(const std::vector<ZMenuItem>& menu) {
    RemoveAllGroups();
    for (const ZMenuItem& popup : menu) {
        if (!popup.IsPopup())
            continue;
        const int group = AddGroup(popup.text);
        for (const ZMenuItem& item : popup.items) {
            if (!item.separator && !item.IsPopup())
                AddTask(group, item.text, item.command, -1, false, true);
        }
    }
}

// Stacks the groups from y = 0. With width 200, row height 20 and one open group of two tasks, the
// band is {1, 0, 199, 26}, the rows start at 27 and 47 and span x 11 to 189, and a caption 50 wide
// gets a link from 31 to 81. The group takes 27 + 40, and with the spacing the content height is
// 87.
int TasksModel::Layout(int width, int rowHeight, const TextWidth& textWidth) {
    const int left = kGroupMargin;
    const int right = width - kGroupMargin;
    int y = 0;
    for (const auto& group : m_groups) {
        group->band = {left - (kGroupMargin - 1), y, right + (kGroupMargin - 1), y + kHeaderHeight};
        // A collapsed group keeps its header band, so the next group never covers it.
        int height = kHeaderHeight + 1;
        if (!group->collapsed) {
            int top = y + kHeaderHeight + 1;
            for (const auto& task : group->tasks) {
                task->row = {left + 1, top, right - 1, top + rowHeight};
                const int textLeft = task->row.left + kCaptionIndent;
                const int textRight =
                    std::min(textLeft + textWidth(task->caption, task->bold), task->row.right);
                // In a very narrow pane the row can end left of the caption's start; the max then
                // makes the link empty instead of inverted.
                task->link = {textLeft, top, std::max(textLeft, textRight), top + rowHeight};
                top += rowHeight;
            }
            height += static_cast<int>(group->tasks.size()) * rowHeight;
        }
        y += height + kGroupSpacing;
    }
    m_contentHeight = y;
    return m_contentHeight;
}

TasksModel::Task* TasksModel::HitTest(ZPoint point) const {
    for (const auto& group : m_groups) {
        // Layout skips the tasks of a collapsed group, so their rectangles may be left from an
        // earlier pass and must not be hit.
        if (group->collapsed)
            continue;
        for (const auto& task : group->tasks) {
            ZRect link = task->link;
            // Widens the hit area to the left of the caption, so the space before the text reacts
            // as well.
            link.left = kLinkLeft;
            if (task->enabled && Contains(link, point))
                return task.get();
        }
    }
    return nullptr;
}

bool TasksModel::MouseMove(ZPoint point, std::vector<ZRect>* repaint) {
    Task* candidate = HitTest(point);
    if (candidate == m_hot)
        return false;
    // Either pointer may be null, when the mouse comes from or goes to empty space. The rectangles
    // start at x = 0, not at the row's left edge, so they take in the margin too.
    for (Task* task : {m_hot, candidate}) {
        if (task && repaint)
            repaint->push_back({0, task->row.top, task->row.right, task->row.bottom});
    }
    if (m_hot)
        m_hot->hot = false;
    m_hot = candidate;
    if (m_hot)
        m_hot->hot = true;
    return true;
}

// Works on the task the last MouseMove found, not on a position of its own. 0 means no command, so
// a task with command 0 cannot be told from a miss.
uint32_t TasksModel::Click() {
    if (!m_hot || !m_hot->enabled)
        return 0;
    m_hot->hot = false;
    return m_hot->command;
}

TasksModel::Task* TasksModel::GetTask(int group, int task) const {
    return CheckedTask(group, task, "GetTask");
}

// A command that is not found is not logged, unlike a bad index.
TasksModel::Task* TasksModel::FindTask(uint32_t command) const {
    for (const auto& group : m_groups) {
        for (const auto& task : group->tasks) {
            if (task->command == command)
                return task.get();
        }
    }
    return nullptr;
}

// The index is tested as a signed number before the cast to size_t, since a negative one would
// turn into a huge position. The operation's name goes into the log line to tell which call was
// refused.
TasksModel::Group* TasksModel::CheckedGroup(int group, const char* operation) const {
    if (group < 0 || group >= static_cast<int>(m_groups.size())) {
        ZLog::Write(std::string("tasks: ") + operation + " refused: no group " +
                    std::to_string(group) + " of " + std::to_string(m_groups.size()));
        return nullptr;
    }
    return m_groups[static_cast<size_t>(group)].get();
}

TasksModel::Task* TasksModel::CheckedTask(int group, int task, const char* operation) const {
    Group* target = CheckedGroup(group, operation);
    // CheckedGroup has already logged the bad group, so a refusal writes one line only.
    if (!target)
        return nullptr;
    if (task < 0 || task >= static_cast<int>(target->tasks.size())) {
        ZLog::Write(std::string("tasks: ") + operation + " refused: no task " +
                    std::to_string(task) + " of " + std::to_string(target->tasks.size()) +
                    " in group " + std::to_string(group));
        return nullptr;
    }
    return target->tasks[static_cast<size_t>(task)].get();
}

// Compares addresses only; call it while the task still exists.
void TasksModel::Forget(const Task* task) {
    if (task == m_hot)
        m_hot = nullptr;
}
