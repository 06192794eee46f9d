/*
 * Adds dragging and drop highlighting to the tree. Mouse events go to m_dragSource first and reach
 * the base tree only if it does not handle them. As a target, the tree marks one item at a time by
 * recolouring it, and SelectDropTarget is the single place that sets and undoes this.
 */
#include "console/ui/ZelTreeCtrl.h"

#include "console/ui/ZelDragImage.h"

#include <QBrush>
#include <QMouseEvent>

CZelTreeCtrl::CZelTreeCtrl(QWidget* parent) : CUTF8TreeCtrl(parent), m_dragSource(*this) {
    // Qt's own item dragging stays off so that it does not compete with m_dragSource.
    setDragEnabled(false);
}

CZelTreeCtrl::~CZelTreeCtrl() {
    SelectDropTarget(nullptr);
}

// The position is in screen coordinates. Returns true only if the drag is taken and the
// highlighted item changed; moving within one item returns false.
bool CZelTreeCtrl::OnDragOver(QWidget* source, int x, int y) {
    const bool taken = m_dropTarget && TakesDrag(source);
    HTREEITEM item = taken ? itemAt(viewport()->mapFromGlobal(QPoint(x, y))) : nullptr;
    ZelDragSource::SetCursor(taken ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    if (item == GetDropHilightItem())
        return false;
    SelectDropTarget(item);
    return taken;
}

bool CZelTreeCtrl::TakesDrag(QWidget*) const {
    return true;
}

void CZelTreeCtrl::OnDragLeave(QWidget*, int, int) {
    if (m_dropTarget)
        SelectDropTarget(nullptr);
}

// Clears the highlight, so a derived tree that needs the drop item must read it before calling
// this.
void CZelTreeCtrl::OnDragEnd(QWidget*) {
    if (m_dropTarget)
        SelectDropTarget(nullptr);
}

bool CZelTreeCtrl::CanStartDrag(HTREEITEM) {
    // Drops the text of an earlier drag, which would otherwise appear in the next image.
    m_dragText.clear();
    return true;
}

QImage CZelTreeCtrl::CreateDragImage() {
    return ZelDragImage::Draw(kDragImageWidth, kDragImageHeight, 0xC00000, m_dragText);
}

void CZelTreeCtrl::mousePressEvent(QMouseEvent* event) {
    // Kept for the move that starts the drag, when the mouse may already be over another item.
    m_pressedItem = itemAt(event->position().toPoint());
    if (!m_dragSource.MousePress(*event, m_dragSourceEnabled && m_pressedItem))
        CUTF8TreeCtrl::mousePressEvent(event);
}

void CZelTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    const bool handled = m_dragSource.MouseMove(*event, [this](QImage& image) {
        if (!CanStartDrag(m_pressedItem))
            return false;
        SelectDropTarget(nullptr);
        image = CreateDragImage();
        return true;
    });
    if (!handled)
        CUTF8TreeCtrl::mouseMoveEvent(event);
}

void CZelTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragSource.MouseRelease(*event))
        CUTF8TreeCtrl::mouseReleaseEvent(event);
}

CZelTreeCtrl::HTREEITEM CZelTreeCtrl::GetDropHilightItem() const {
    return m_dropItem.isValid() ? itemFromIndex(m_dropItem) : nullptr;
}

void CZelTreeCtrl::SelectDropTarget(HTREEITEM item) {
    // The old item gets its colours back before the new one's are read. Otherwise, choosing the
    // same item again would save the highlight as its own colours.
    if (m_dropItem.isValid()) {
        model()->setData(m_dropItem, m_dropItemBackground, Qt::BackgroundRole);
        model()->setData(m_dropItem, m_dropItemForeground, Qt::ForegroundRole);
    }
    m_dropItem = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (item) {
        m_dropItemBackground = item->data(0, Qt::BackgroundRole);
        m_dropItemForeground = item->data(0, Qt::ForegroundRole);
        item->setData(0, Qt::BackgroundRole, QBrush(palette().highlight().color()));
        item->setData(0, Qt::ForegroundRole, QBrush(palette().highlightedText().color()));
    }
}
