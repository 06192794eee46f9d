#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The groups and task links of a page's task pane, their layout and what the mouse is over.
// Every group and task index is checked: one out of range (negative or past the end) is refused
// with a log line and changes nothing. Widget-free; the pane paints what Layout placed and
// repaints when an operation reports a change. User interface thread.
class TasksModel {
public:
    struct Task {
        std::string caption;  // UTF-8
        int image = -1;       // in the pane's image list; -1 none
        uint32_t command = 0;
        bool bold = false;
        bool enabled = true;
        bool hot = false;
        ZRect row;   // set by Layout
        ZRect link;  // the caption's extent, set by Layout
    };
    struct Group {
        std::string caption;
        std::vector<std::unique_ptr<Task>> tasks;
        bool collapsed = false;
        ZRect band;  // the header band, set by Layout
    };

    // Where the pane's layout puts things.
    static constexpr int kGroupMargin = 10;
    static constexpr int kHeaderHeight = 26;
    static constexpr int kGroupSpacing = 20;
    static constexpr int kCaptionIndent = 20;
    static constexpr int kLinkLeft = 5;

    using TextWidth = std::function<int(const std::string& text, bool bold)>;

    int AddGroup(const std::string& caption);
    // The new task's index, or -1 for a bad group index.
    int AddTask(int group, const std::string& caption, uint32_t command, int image, bool bold,
                bool enabled);
    // False when no task has the command. Disabling the hot task ends its highlight.
    bool EnableTask(uint32_t command, bool enabled);
    bool SetTaskState(int group, int task, bool enabled);
    // Renames the first task with the command whose caption, or image (when not -1), differs;
    // false when no task needed a change.
    bool SetTaskText(uint32_t command, const std::string& caption, int image, bool bold);
    bool SetTask(int group, int task, const std::string& caption, int image, bool bold);
    bool UpdateTask(int group, int task, int image, bool bold);
    bool RemoveTask(uint32_t command);
    bool RemoveGroup(int group);
    void RemoveAllGroups();
    bool SetGroupCaption(int group, const std::string& caption);
    // Empty for a bad index.
    std::string GetGroupCaption(int group) const;
    // True when the state changed.
    bool ExpandGroup(int group, bool expanded);
    // One group per popup of the menu, one enabled task per command item in it.
    void LoadFromMenu(const std::vector<ZMenuItem>& menu);

    // Places groups, rows and links for the width; returns the content height.
    int Layout(int width, int rowHeight, const TextWidth& textWidth);
    int GetContentHeight() const { return m_contentHeight; }
    // The enabled task whose link, from x = kLinkLeft, holds the content point; or null.
    Task* HitTest(ZPoint point) const;
    // Makes the task under the point hot; true when the hot task changed. The rows to repaint
    // (old and new hot task) are added to `repaint`.
    bool MouseMove(ZPoint point, std::vector<ZRect>* repaint = nullptr);
    // A click: the hot task's command (its hot flag cleared), or 0.
    uint32_t Click();
    Task* GetHotTask() const { return m_hot; }

    const std::vector<std::unique_ptr<Group>>& GetGroups() const { return m_groups; }
    Task* GetTask(int group, int task) const;
    Task* FindTask(uint32_t command) const;

private:
    Group* CheckedGroup(int group, const char* operation) const;
    Task* CheckedTask(int group, int task, const char* operation) const;
    void Forget(const Task* task);

    std::vector<std::unique_ptr<Group>> m_groups;
    Task* m_hot = nullptr;
    int m_contentHeight = 0;
};
