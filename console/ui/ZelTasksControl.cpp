/*
 * Shows groups of task links and turns clicks on them into commands for the parent. The groups,
 * their rectangles and the hot task live in m_tasks; the methods that change them end in a new
 * layout, and most also ask for a paint. Layout rectangles are in content coordinates, so painting
 * subtracts the scroll position and mouse handling adds it. The backdrop is kept ready drawn in
 * m_background and is copied under the groups at each paint.
 */
#include "console/ui/ZelTasksControl.h"

#include "console/ui/ZelBitmapDC.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZResources.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

namespace {

// Used for both measuring and painting, so that the laid-out widths fit the drawn text. Before a
// style table is installed, a default font stands in.
ZFontSpec TaskFont(bool bold) {
    const CZelStyleTable* styles = CZelStyleTable::Current();
    if (!styles)
        return ZFontSpec();
    return bold ? styles->GetBoldFont() : styles->GetNormalFont();
}

ZRect Shifted(const ZRect& rect, int dy) {
    return {rect.left, rect.top + dy, rect.right, rect.bottom + dy};
}

}  // namespace

CZelTasksControl::CZelTasksControl(QWidget* parent)
    : QWidget(parent), ZWnd(this), m_scrollBar(new QScrollBar(Qt::Vertical, this)) {
    setWindowTitle("ZelTasksControl");
    // Qt does not clear the widget before a paint, so paintEvent must cover the whole dirty area;
    // the background bitmap does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and tasks would not light up
    // under the mouse.
    setMouseTracking(true);
    m_scrollBar->hide();
    m_scrollBar->setSingleStep(1);
    // Qt emits actionTriggered after it has set the slider position but before value() follows, so
    // a position set here replaces Qt's own step. With kPageScroll at 20 * 9 / 8 = 22, a page down
    // from 100 goes to 122; the slider keeps the result within its range.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        // A page is a menu height and a little, not the window's height.
        if (action == QAbstractSlider::SliderPageStepAdd)
            m_scrollBar->setSliderPosition(m_scrollBar->value() + kPageScroll);
        else if (action == QAbstractSlider::SliderPageStepSub)
            m_scrollBar->setSliderPosition(m_scrollBar->value() - kPageScroll);
    });
    // Rows are shifted while painting, so scrolling needs a repaint but no new layout.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
}

// Copies each bitmap, so the result does not depend on the strip afterwards. The pane keeps a bare
// pointer to the list it is given, so the caller must keep the returned list alive.
CZelTasksControl::ImageList CZelTasksControl::ImagesOf(const ZImageList& strip) {
    ImageList images;
    for (int index = 0; index < strip.GetImageCount(); ++index) {
        images.push_back(*strip.GetImage(index));
    }
    return images;
}

CZelTasksControl::~CZelTasksControl() = default;

bool CZelTasksControl::Create(const ZRect& rect, QWidget* parent, int id) {
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    CZelDialog::SetControlId(this, id);
    // setParent hides a widget, so it has to be shown again here.
    show();
    return true;
}

// The picture is loaded before the background is rebuilt, because RebuildBackground draws it into
// the cached bitmap. The image list is not copied and must outlive its use by the pane.
void CZelTasksControl::InitAppearance(const ImageList* images, COLORREF frameColor, int pictureId) {
    setEnabled(true);
    m_images = images;
    m_frameColor = frameColor;
    SetHeaderImage(pictureId);
    RebuildBackground();
    Repaint();
}

bool CZelTasksControl::SetImageList(const ImageList* images) {
    m_images = images;
    Repaint();
    return true;
}

void CZelTasksControl::SetHeaderImage(int pictureId) {
    // Picture 0 is none: nothing is looked for, so the log is not told of a missing resource.
    if (pictureId == kNoHeaderImage) {
        m_headerPicture.Clear();
        return;
    }
    m_headerPicture.LoadResource(pictureId);
}

int CZelTasksControl::AddGroup(const std::string& caption) {
    const int group = m_tasks.AddGroup(caption);
    Repaint();
    return group;
}

int CZelTasksControl::AddTask(int group, const std::string& caption, uint32_t command, int image,
                              bool bold, bool enabled) {
    const int task = m_tasks.AddTask(group, caption, command, image, bold, enabled);
    // A negative result means no task was added, so there is nothing to lay out.
    if (task >= 0)
        Repaint();
    return task;
}

bool CZelTasksControl::EnableTask(uint32_t command, bool enabled) {
    const TasksModel::Task* task = m_tasks.FindTask(command);
    // Compared before the model is changed, as afterwards the old state is gone. Setting the state
    // a task already has returns true without a repaint; an unknown command is left to the model
    // to refuse.
    const bool changed = task && task->enabled != enabled;
    if (!m_tasks.EnableTask(command, enabled))
        return false;
    if (changed)
        Repaint();
    return true;
}

bool CZelTasksControl::SetTaskState(int group, int task, bool enabled) {
    if (!m_tasks.SetTaskState(group, task, enabled))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::SetTaskText(uint32_t command, const std::string& caption, int image,
                                   bool bold) {
    if (!m_tasks.SetTaskText(command, caption, image, bold))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::SetTask(int group, int task, const std::string& caption, int image,
                               bool bold) {
    if (!m_tasks.SetTask(group, task, caption, image, bold))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::UpdateTask(int group, int task, int image, bool bold) {
    if (!m_tasks.UpdateTask(group, task, image, bold))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::RemoveTask(uint32_t command) {
    if (!m_tasks.RemoveTask(command))
        return false;
    Repaint();
    return true;
}

void CZelTasksControl::RemoveAllGroups() {
    m_tasks.RemoveAllGroups();
    Relayout();
}

bool CZelTasksControl::RemoveGroup(int group) {
    if (!m_tasks.RemoveGroup(group))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::SetGroupCaption(int group, const std::string& caption) {
    if (!m_tasks.SetGroupCaption(group, caption))
        return false;
    Repaint();
    return true;
}

std::string CZelTasksControl::GetGroupCaption(int group) const {
    return m_tasks.GetGroupCaption(group);
}

bool CZelTasksControl::ExpandGroup(int group, bool expanded) {
    if (!m_tasks.ExpandGroup(group, expanded))
        return false;
    Repaint();
    return true;
}

bool CZelTasksControl::LoadFromMenu(int menuId) {
    const std::vector<ZMenuItem> menu = ZResources::Instance().GetMenu(menuId);
    // A missing or empty menu leaves the present groups as they are.
    if (menu.empty())
        return false;
    m_tasks.LoadFromMenu(menu);
    Repaint();
    return true;
}

void CZelTasksControl::paintEvent(QPaintEvent* event) {
    // A hidden scroll bar counts as position 0; the mouse handlers use the same rule, so that hits
    // match what is drawn.
    const int scroll = m_scrollBar->isVisible() ? m_scrollBar->value() : 0;
    ZQtDC target(this);
    const QRect dirty = event->rect();
    CZelMemoryDC memory(target, {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
    ZDC& dc = memory.DC();
    // Catches a paint that comes before the cached bitmap matches the present size.
    if (m_background.width != width() || m_background.height != height())
        RebuildBackground();
    const ZRect whole{0, 0, m_background.width, m_background.height};
    dc.DrawBitmap(m_background, whole, whole);
    dc.SetBkMode(TRANSPARENT);

    for (const auto& group : m_tasks.GetGroups()) {
        // From content to window coordinates: with scroll 30, a band at 100 is drawn at 70.
        const ZRect band = Shifted(group->band, -scroll);
        dc.FillSolidRect(band, 0x000000);
        dc.SelectFont(TaskFont(true));
        dc.SetTextColor(0xFFFFFF);
        ZRect captionRect{band.left + TasksModel::kGroupMargin, band.top, band.right, band.bottom};
        dc.DrawText(group->caption, captionRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        // A collapsed group shows its title band alone; its tasks' rectangles are not read.
        if (group->collapsed)
            continue;
        for (const auto& task : group->tasks) {
            const ZRect row = Shifted(task->row, -scroll);
            // A task's row stands on the plain background: the corner picture never shows
            // through its caption.
            dc.FillSolidRect({band.left, row.top, band.right, row.bottom - 1}, kDefaultColor);
            // The lowest pixel line of the row is the separator. Fill and line span the band's
            // width, not the row's, so they reach both sides of the group.
            dc.FillSolidRect({band.left, row.bottom - 1, band.right, row.bottom}, kRowLineColor);
            dc.SelectFont(TaskFont(task->bold));
            ZRect text{row.left + TasksModel::kCaptionIndent, row.top, row.right, row.bottom};
            constexpr unsigned kFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
            if (!task->enabled) {
                // A disabled caption looks engraved: a white copy one pixel down and right, then
                // the grey text over it. The white copy must be drawn first.
                ZRect embossed{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
                dc.SetTextColor(0xFFFFFF);
                dc.DrawText(task->caption, embossed, kFormat);
            }
            // Disabled wins over hot, so a disabled task never takes the highlight colour.
            dc.SetTextColor(!task->enabled ? kDisabledColor : task->hot ? kHotColor : 0x000000);
            dc.DrawText(task->caption, text, kFormat);
            // An index outside the list, such as a negative one, draws no icon, and the caption
            // keeps its indent.
            if (m_images && task->image >= 0 && task->image < static_cast<int>(m_images->size())) {
                const ZBitmap& icon = (*m_images)[static_cast<size_t>(task->image)];
                // Centres the 16-pixel icon: in a row 26 high it starts (26 - 16) / 2 = 5 pixels
                // below the top. An icon of another size is fitted into the 16 x 16 square.
                const int top = row.top + (row.Height() - 16) / 2;
                dc.DrawBitmap(icon, {row.left, top, row.left + 16, top + 16},
                              {0, 0, icon.width, icon.height},
                              task->hot || !task->enabled ? 128 : 255);
            }
        }
    }
}

void CZelTasksControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Placed before Relayout, which takes the bar's width off the text width when the content is
    // too tall.
    m_scrollBar->setGeometry(this->width() - extent, 0, extent, height());
    RebuildBackground();
    Relayout();
}

void CZelTasksControl::mouseMoveEvent(QMouseEvent* event) {
    const int scroll = m_scrollBar->isVisible() ? m_scrollBar->value() : 0;
    const QPoint point = event->position().toPoint();
    std::vector<ZRect> rows;
    // The model works in content coordinates and hands back the rows to redraw. With scroll 30, a
    // mouse at y 50 is tested at 80, and a returned row at 70 is refreshed at 40.
    if (m_tasks.MouseMove({point.x(), point.y() + scroll}, &rows)) {
        for (const ZRect& row : rows)
            update(row.left, row.top - scroll, row.Width(), row.Height());
    }
    if (m_tasks.GetHotTask())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CZelTasksControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Taken before Click so that the link's rectangle is still at hand for the refresh below.
        const TasksModel::Task* hot = m_tasks.GetHotTask();
        // Command 0 counts as no click, so a task with that id posts nothing.
        if (const uint32_t command = m_tasks.Click()) {
            // The command is posted, not called, so the parent's handler runs after this method is
            // done with the hot task. A parent that is not a ZWnd gets no command, but the link is
            // still refreshed.
            if (auto* parent = dynamic_cast<ZWnd*>(parentWidget()))
                parent->PostMessage(WM_COMMAND, command, 0);
            const int scroll = m_scrollBar->isVisible() ? m_scrollBar->value() : 0;
            update(hot->link.left, hot->link.top - scroll, hot->link.Width(), hot->link.Height());
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Draws from back to front: plain fill, corner picture, then the frame, which therefore stays
// visible over the picture. The size is at least 1 x 1, as an image without width or height would
// be null.
void CZelTasksControl::RebuildBackground() {
    const int width = std::max(this->width(), 1);
    const int height = std::max(this->height(), 1);
    CZelBitmapDC bitmap(width, height, 0xFFFFFF);
    ZDC& dc = *bitmap.DC();
    // Both ends have the same colour, so the gradient comes out as a flat fill.
    CZelStyleTable::DrawGradientRect(dc, 0, 0, width, height, kDefaultColor, kDefaultColor, true);
    // Stands the picture on the bottom edge: 80 pixels high in a pane of 300, it starts at 220.
    // One taller than the pane starts above it and loses its upper part.
    if (!m_headerPicture.IsEmpty())
        m_headerPicture.Draw(dc, 0, height - m_headerPicture.GetHeight());
    const COLORREF border = CZelStyleTable::Current() ? CZelStyleTable::kListBoxBorder : 0;
    dc.Draw3dRect({0, 0, width, height}, border, border);
    // ARGB32 gives one 32-bit value per pixel, which lets each scan line be copied straight into
    // the ZBitmap.
    const QImage image = bitmap.DetachBitmap().convertToFormat(QImage::Format_ARGB32);
    m_background = ZBitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(line, line + image.width(), m_background.pixels.begin() + y * image.width());
    }
}

// Lays out at full width first, and a second time with less width if the scroll bar turns out to
// be needed. The choice is not made again after the second pass.
void CZelTasksControl::Relayout() {
    int width = this->width();
    // Text can be measured only on a paint device; outside a paint event this one-pixel image
    // serves as one.
    QImage scratch(1, 1, QImage::Format_RGB32);
    ZQtDC measuring(&scratch);
    const auto measure = [&measuring](const std::string& text, bool bold) {
        measuring.SelectFont(TaskFont(bold));
        return measuring.GetTextExtent(text).cx;
    };
    int content = m_tasks.Layout(width, kRowHeight, measure);
    const bool scrolling = height() < content;
    if (scrolling) {
        // In a pane 200 wide with a 16-pixel bar, the groups get 184.
        width -= m_scrollBar->width();
        content = m_tasks.Layout(width, kRowHeight, measure);
    }
    // Content of 500 in a pane of 300 scrolls from 0 to 200; content that fits gives the range 0
    // to 0, which also brings the position back to 0.
    m_scrollBar->setRange(0, std::max(content - height(), 0));
    m_scrollBar->setPageStep(height());
    m_scrollBar->setVisible(scrolling);
}

// The layout must come before the paint, which reads the rectangles it sets. Several calls in a
// row lay out each time, but Qt merges their update() calls into one paint.
void CZelTasksControl::Repaint() {
    ++m_repaintRequests;
    Relayout();
    update();
}
