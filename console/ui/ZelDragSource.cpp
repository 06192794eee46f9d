/*
 * Turns a view's mouse events into a drag: a press arms it, a move past the start distance begins
 * it, and a release or a right click ends it. While it runs, each move finds the target under the
 * mouse, tells the previous one that it was left and then tells the new one that the drag is over
 * it. Begin and End must stay paired, because they push and pop the application's override cursor
 * and keep the shared count that SetCursor tests.
 */
#include "console/ui/ZelDragSource.h"

#include "console/ui/ZDragTarget.h"
#include "console/ui/ZelDragImage.h"
#include "console/ui/ZelListCtrl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace {

int g_activeDrags = 0;  // drags under way that hold the override cursor

}  // namespace

ZelDragSource::ZelDragSource(QWidget& source) : m_source(source) {}

// A source destroyed in mid-drag must still restore the override cursor and let the last target
// clear its highlight.
ZelDragSource::~ZelDragSource() {
    if (m_dragging)
        Cancel();
}

bool ZelDragSource::MousePress(QMouseEvent& event, bool canArm) {
    if (m_dragging) {
        if (event.button() == Qt::RightButton)
            Cancel();
        event.accept();
        return true;
    }
    // Arming returns false, so the view still handles the press itself, for example to select a
    // row.
    m_armed = canArm && event.button() == Qt::LeftButton;
    m_pressPoint = event.position().toPoint();
    return false;
}

bool ZelDragSource::MouseMove(QMouseEvent& event, const std::function<bool(QImage& image)>& begin) {
    const QPoint global = event.globalPosition().toPoint();
    if (m_dragging) {
        Move(global);
        return true;
    }
    if (!m_armed || !(event.buttons() & Qt::LeftButton))
        return false;
    if ((event.position().toPoint() - m_pressPoint).manhattanLength() <
        QApplication::startDragDistance())
        return true;
    // Disarmed before asking, so a refusal by begin stands until the next press.
    m_armed = false;
    QImage image;
    if (begin(image)) {
        Begin(image, global);
        Move(global);
    }
    return true;
}

bool ZelDragSource::MouseRelease(QMouseEvent& event) {
    m_armed = false;
    if (!m_dragging)
        return false;
    if (event.button() == Qt::LeftButton)
        Drop(event.globalPosition().toPoint());
    event.accept();
    return true;
}

void ZelDragSource::Begin(const QImage& image, const QPoint& global) {
    // A second Begin without this would push another override cursor that no End pops.
    if (m_dragging)
        Cancel();
    m_image.reset();
    if (!image.isNull()) {
        m_image = std::make_unique<ZelDragImage>(image);
        m_image->MoveTo(global);
    }
    m_dragging = true;
    m_lastTarget = nullptr;
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ++g_activeDrags;
}

void ZelDragSource::Move(const QPoint& global) {
    if (!m_dragging)
        return;
    if (m_image)
        m_image->MoveTo(global);
    QWidget* window = nullptr;
    ZDragTarget* target = TargetAt(global, &window);
    LeaveLastTarget(window, global);
    if (target)
        target->OnDragOver(&m_source, global.x(), global.y());
}

ZDragTarget* ZelDragSource::Drop(const QPoint& global) {
    if (!m_dragging)
        return nullptr;
    // End comes first: it removes the picture, which could otherwise be found under the mouse, and
    // OnDragEnd then runs with IsDragging already false.
    End();
    QWidget* window = nullptr;
    ZDragTarget* target = TargetAt(global, &window);
    // Released beside the last target without a move in between: it still shows the highlight.
    LeaveLastTarget(window, global);
    m_lastTarget = nullptr;
    if (auto* list = dynamic_cast<CZelListCtrl*>(target))
        list->ClearDropHighlight();
    if (target)
        target->OnDragEnd(&m_source);
    return target;
}

void ZelDragSource::Cancel() {
    if (!m_dragging)
        return;
    End();
    // The null window matches no target, so the last one is told to leave even with the mouse
    // still over it.
    LeaveLastTarget(nullptr, QCursor::pos());
}

void ZelDragSource::LeaveLastTarget(QWidget* window, const QPoint& global) {
    if (m_lastTarget && m_lastTarget != window) {
        // m_lastTarget may be a window that takes no drops, hence the cast; it turns null by
        // itself if the widget is destroyed.
        if (auto* last = dynamic_cast<ZDragTarget*>(m_lastTarget.data()))
            last->OnDragLeave(&m_source, global.x(), global.y());
    }
    m_lastTarget = window;
}

void ZelDragSource::End() {
    m_dragging = false;
    m_image.reset();
    if (g_activeDrags > 0) {
        --g_activeDrags;
        QApplication::restoreOverrideCursor();
    }
}

ZDragTarget* ZelDragSource::TargetAt(const QPoint& global, QWidget** window) const {
    QWidget* widget = QApplication::widgetAt(global);
    // Where the window system finds the drag picture (or, taking no input, nothing) under the
    // mouse, look beneath the picture.
    if (m_image && m_image->isVisible() && (!widget || widget->window() == m_image.get())) {
        m_image->hide();
        widget = QApplication::widgetAt(global);
        m_image->show();
    }
    // The rows are drawn in the view's viewport; the list or tree is its scroll area.
    if (widget && !dynamic_cast<ZDragTarget*>(widget)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
        if (area && area->viewport() == widget)
            widget = area;
    }
    auto* target = dynamic_cast<ZDragTarget*>(widget);
    if (window)
        *window = widget;
    return target;
}

void ZelDragSource::SetCursor(Qt::CursorShape shape) {
    if (g_activeDrags > 0)
        QApplication::changeOverrideCursor(shape);
}
