#pragma once

#include "console/ui/TasksModel.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZWnd.h"

#include <QWidget>

#include <string>
#include <vector>

class QScrollBar;

// The task pane at the side of a page: titled groups of task links over a fixed background (white,
// a picture in the bottom-left corner, a one-pixel frame). The task under the mouse is
// highlighted; a click posts the task's command id to the parent as WM_COMMAND, so a task acts
// as a menu command of the page. The pane scrolls when its groups are taller than it.
// User interface thread.
class CZelTasksControl : public QWidget, public ZWnd {
public:
    // 16 x 16 task icons by index, owned by the page.
    using ImageList = std::vector<ZBitmap>;

    static constexpr COLORREF kDefaultFrameColor = RGB(154, 156, 166);
    static constexpr COLORREF kHotColor = RGB(169, 14, 10);
    static constexpr COLORREF kDisabledColor = 0x808080;
    static constexpr COLORREF kRowLineColor = RGB(220, 220, 220);
    // The header picture of a pane without one.
    static constexpr int kNoHeaderImage = 0;
    // The menu bar height the row height and page scrolling derive from.
    static constexpr int kMenuHeight = 20;
    static constexpr int kRowHeight = kMenuHeight * 105 / 80;
    static constexpr int kPageScroll = kMenuHeight * 9 / 8;

    explicit CZelTasksControl(QWidget* parent = nullptr);
    // The icons of a strip (CZelPng::LoadStrip), in order, as the pane takes them.
    static ImageList ImagesOf(const ZImageList& strip);
    ~CZelTasksControl() override;

    // Places the pane as a visible child of the parent with the control id.
    bool Create(const ZRect& rect, QWidget* parent, int id);
    void InitAppearance(const ImageList* images, COLORREF frameColor, int pictureId);
    bool SetImageList(const ImageList* images);
    void SetFrameColor(COLORREF color) { m_frameColor = color; }
    // Shows after the next size change.
    void SetHeaderImage(int pictureId);

    int AddGroup(const std::string& caption);
    int AddTask(int group, const std::string& caption, uint32_t command, int image, bool bold,
                bool enabled);
    bool EnableTask(uint32_t command, bool enabled);
    bool SetTaskState(int group, int task, bool enabled);
    bool SetTaskText(uint32_t command, const std::string& caption, int image, bool bold);
    bool SetTask(int group, int task, const std::string& caption, int image, bool bold);
    bool UpdateTask(int group, int task, int image, bool bold);
    bool RemoveTask(uint32_t command);
    void RemoveAllGroups();
    bool RemoveGroup(int group);
    bool SetGroupCaption(int group, const std::string& caption);
    std::string GetGroupCaption(int group) const;
    bool ExpandGroup(int group, bool expanded);
    // One group per popup of the menu resource; false when it has none.
    bool LoadFromMenu(int menuId);

    const TasksModel& Tasks() const { return m_tasks; }
    QScrollBar& ScrollBar() const { return *m_scrollBar; }
    // Repaints counted, for the tests of what changes repaint.
    int GetRepaintRequests() const { return m_repaintRequests; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RebuildBackground();
    // Lays the groups out again and shows or hides the scroll bar with the content height.
    void Relayout();
    void Repaint();

    TasksModel m_tasks;
    const ImageList* m_images = nullptr;
    COLORREF m_frameColor = kDefaultFrameColor;
    ZBitmap m_background;  // drawn once per size
    CZelPng m_headerPicture;
    QScrollBar* m_scrollBar;
    int m_repaintRequests = 0;
};
