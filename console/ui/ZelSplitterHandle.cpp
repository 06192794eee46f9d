/*
 * Paints the splitter's bar and turns the mouse over it into a collapse toggle or the end of a
 * drag. Painting keeps the button's rectangle, and the mouse handlers test against it, so a hit
 * always follows what was last drawn.
 */
#include "console/ui/ZelSplitterHandle.h"

#include "console/ui/SplitterBar.h"
#include "console/ui/ZelSplitterWnd.h"
#include "platform/ui/ZQtDC.h"

#include <QMouseEvent>
#include <QPainter>

ZelSplitterHandle::ZelSplitterHandle(Qt::Orientation orientation, CZelSplitterWnd* splitter)
    : QSplitterHandle(orientation, splitter), m_splitter(splitter) {
    // Without tracking, Qt sends moves only while a button is held, and the hover cursor would
    // never change.
    setMouseTracking(true);
}

void ZelSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    // A horizontal splitter lays its panes side by side, so its bar stands upright.
    const bool tall = orientation() == Qt::Horizontal;
    m_button =
        SplitterBar::Draw(dc, {0, 0, width(), height()}, tall,
                          m_splitter->State().GetCollapseFirstPane(), m_splitter->GetBarColor());
}

bool ZelSplitterHandle::InButton(const QPoint& point) const {
    return point.x() >= m_button.left && point.x() < m_button.right && point.y() >= m_button.top &&
           point.y() < m_button.bottom;
}

void ZelSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        if (InButton(event->position().toPoint()))
            setCursor(m_splitter->ButtonCursor());
        else
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    QSplitterHandle::mouseMoveEvent(event);
}

void ZelSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    // The base class finishes its own press handling before a toggle resizes the panes.
    QSplitterHandle::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (InButton(event->position().toPoint()))
        m_splitter->ToggleCollapse();
    else
        m_splitter->OnDragged();
}
