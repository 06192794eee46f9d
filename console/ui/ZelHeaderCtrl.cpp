/*
 * Extends Qt's header with width limits for each column, a sort arrow and its own drag to reorder
 * columns. m_items holds one record for each column by logical index and follows the model's
 * column signals, while drop positions count visual places. A press arms the drag, moves past the
 * start distance show the picture and the drop arrows, and the release goes through EndDrag, which
 * applies the new order. The owner's m_notify callback can take over at the start or the end by
 * returning non-zero.
 */
#include "console/ui/ZelHeaderCtrl.h"

#include "console/ui/HeaderOrder.h"
#include "console/ui/ZelHeaderDragWnd.h"
#include "console/ui/ZelHeaderDropWnd.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

CZelHeaderCtrl::CZelHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent), ZWnd(this) {
    setSectionsClickable(true);
    setSectionsMovable(false);  // columns move by the header's own drag
    connect(this, &QHeaderView::sectionResized, this,
            [this](int item, int, int newSize) { OnSectionResized(item, newSize); });
}

CZelHeaderCtrl::~CZelHeaderCtrl() = default;

void CZelHeaderCtrl::setModel(QAbstractItemModel* model) {
    // Cuts the old model's handlers, so that a model no longer shown cannot change m_items.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QHeaderView::setModel(model);
    m_items.assign(static_cast<size_t>(count()), HeaderItemEx{});
    if (!model)
        return;
    connect(model, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Keeps the records in step with the columns: inserting columns 2 to 3 among four
                // puts two default records at index 2. The clamp keeps the insertion point inside
                // the vector.
                first = std::min(first, static_cast<int>(m_items.size()));
                m_items.insert(m_items.begin() + first, static_cast<size_t>(last - first + 1),
                               HeaderItemEx{});
            });
    connect(model, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // With five records, removing 3 to 5 is cut to 3 to 4; a range wholly past the end
                // removes nothing.
                last = std::min(last, static_cast<int>(m_items.size()) - 1);
                if (first <= last)
                    m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
            });
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { m_items.assign(static_cast<size_t>(count()), HeaderItemEx{}); });
}

int CZelHeaderCtrl::GetSortColumn(bool* ascending) const {
    if (ascending)
        *ascending = m_sortAscending;
    return m_sortColumn;
}

// A negative column means that no column is sorted and hides the mark.
void CZelHeaderCtrl::SetSortState(int column, bool ascending) {
    m_sortColumn = column;
    m_sortAscending = ascending;
    setSortIndicatorShown(column >= 0);
    // The header draws Qt's descending order as the up mark.
    setSortIndicator(column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    viewport()->update();
}

bool CZelHeaderCtrl::GetItemEx(int item, HeaderItemEx& record) const {
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return false;
    record = m_items[static_cast<size_t>(item)];
    return true;
}

bool CZelHeaderCtrl::SetItemEx(int item, const HeaderItemEx& record) {
    if (item < 0 || item >= static_cast<int>(m_items.size()) || item >= count())
        return false;
    // Stored before any resizing, because resizeSection signals OnSectionResized, which clamps
    // with the record found here; the old record's limits would otherwise apply.
    m_items[static_cast<size_t>(item)] = record;
    int width = sectionSize(item);
    if (record.style & HeaderItemEx::kAutoWidth)
        width = CalcItemWidth(item, (record.style & HeaderItemEx::kSortArrowRoom) != 0);
    setSectionResizeMode(item, record.IsFixed() ? QHeaderView::Fixed : QHeaderView::Interactive);
    // The limits have the last word, over a calculated automatic width too.
    width = record.Clamp(width);
    if (width != sectionSize(item))
        resizeSection(item, width);
    return true;
}

bool CZelHeaderCtrl::SetHeaderProperty(int kind, intptr_t value) {
    switch (kind) {
        case kSpacing:
            m_spacing = static_cast<int>(value);
            break;
        case kSortArrowSize:
            // Width and height travel in one value, width in the low 16 bits: 0x0008000A gives an
            // arrow 10 wide and 8 high.
            m_sortArrowWidth = static_cast<int>(value & 0xFFFF);
            m_sortArrowHeight = static_cast<int>((value >> 16) & 0xFFFF);
            break;
        case kStaticBorder:
            // Qt lays the header out within its own frame; nothing to widen.
            break;
        case kNoDropCursor:
            // Zero selects the forbidden cursor.
            m_noDropCursor = value ? static_cast<Qt::CursorShape>(value) : Qt::ForbiddenCursor;
            break;
        case kDropTargetWindow:
            m_dropTarget = reinterpret_cast<QWidget*>(value);
            break;
        default:
            return false;
    }
    viewport()->update();
    return true;
}

// Each part brings one spacing with it, plus one at the start. With a spacing of 5, an arrow 10
// wide and a text of 40, the width is 5 + 15 + 45 = 65, or 50 without the arrow.
int CZelHeaderCtrl::CalcItemWidth(int item, bool withSortArrow) const {
    int width = m_spacing;
    if (withSortArrow)
        width += m_spacing + m_sortArrowWidth;
    const QString text = model() ? model()->headerData(item, orientation()).toString() : QString();
    if (!text.isEmpty())
        width += m_spacing + fontMetrics().horizontalAdvance(text);
    return width;
}

void CZelHeaderCtrl::DrawHeaderItem(ZDC& dc, const ZRect& rect, int item, bool isSortColumn,
                                    bool ascending) const {
    if (rect.IsEmpty() || !model())
        return;
    const int alignment = model()->headerData(item, orientation(), Qt::TextAlignmentRole).toInt();
    const std::string text = ZText::FromQ(model()->headerData(item, orientation()).toString());
    ZRect textRect = rect;
    ZRect arrow{};
    // In a column narrower than the arrow, the arrow stays empty and only the text is drawn.
    if (isSortColumn && rect.Width() >= m_sortArrowWidth) {
        const int top = rect.top + (rect.Height() - m_sortArrowHeight) / 2;
        if (alignment & Qt::AlignRight) {
            arrow = {rect.right - m_sortArrowWidth, top, rect.right, top + m_sortArrowHeight};
            textRect.right = arrow.left - m_spacing;
        } else {
            // The text's width is capped to leave room for the arrow. In a left-aligned column
            // from 0 to 100, with a spacing of 5 and an arrow 10 wide, a text of 40 puts the arrow
            // at 45 to 55; a text of 200 counts as 85 and puts it at 90 to 100, still inside.
            const int textWidth =
                std::min(dc.GetTextExtent(text).cx,
                         std::max(rect.Width() - m_spacing - m_sortArrowWidth, 0));
            const int left = alignment & Qt::AlignHCenter
                                 ? rect.left + (rect.Width() + textWidth) / 2 + m_spacing
                                 : rect.left + textWidth + m_spacing;
            arrow = {left, top, left + m_sortArrowWidth, top + m_sortArrowHeight};
            if (alignment & Qt::AlignHCenter)
                textRect.right = rect.right - m_spacing - m_sortArrowWidth;
        }
    }
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS |
                            ((alignment & Qt::AlignRight)     ? DT_RIGHT
                             : (alignment & Qt::AlignHCenter) ? DT_CENTER
                                                              : DT_LEFT);
    dc.DrawText(text, textRect, format);
    if (arrow.IsEmpty() || arrow.right > rect.right)
        return;
    // Light on the side the light falls on, shadow on the other.
    const int middle = (arrow.left + arrow.right) / 2;
    ZPen light;
    light.color = m_lightColor;
    ZPen shadow;
    shadow.color = m_shadowColor;
    // Ascending points up, descending down. Each LineTo goes on from where the last one ended,
    // also across a pen change, so the order of the calls decides which edges are light.
    if (ascending) {
        dc.SelectPen(light);
        dc.MoveTo(middle, arrow.top);
        dc.LineTo(arrow.right, arrow.bottom);
        dc.LineTo(arrow.left, arrow.bottom);
        dc.SelectPen(shadow);
        dc.LineTo(middle, arrow.top);
    } else {
        dc.SelectPen(light);
        dc.MoveTo(middle, arrow.bottom);
        dc.LineTo(arrow.right, arrow.top);
        dc.SelectPen(shadow);
        dc.LineTo(arrow.left, arrow.top);
        dc.LineTo(middle, arrow.bottom);
    }
}

std::vector<int> CZelHeaderCtrl::GetOrderArray(const QHeaderView& header) {
    std::vector<int> order;
    for (int visual = 0; visual < header.count(); ++visual)
        order.push_back(header.logicalIndex(visual));
    return order;
}

// Fills the places from left to right, so those already passed stay final. With sections 0, 1, 2
// and the order 2, 0, 1, the first step moves section 2 to the front and the others find their
// section in place. An index the header does not know is skipped.
void CZelHeaderCtrl::SetOrderArray(QHeaderView& header, const std::vector<int>& order) {
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        const int from = header.visualIndex(order[static_cast<size_t>(visual)]);
        if (from >= 0 && from != visual)
            header.moveSection(from, visual);
    }
}

void CZelHeaderCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int item = logicalIndexAt(point);
    // Presses on a divider go to Qt, which resizes the column there; other buttons and the empty
    // area go there too.
    if (event->button() != Qt::LeftButton || item < 0 || IsOnDivider(point.x())) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    m_armed = true;
    m_pressedItem = item;
    m_pressPoint = point;
    // With drag and drop on, Qt is not given the press, so it starts no click tracking of its own;
    // mouseReleaseEvent makes up for the click.
    if (!m_dragDrop)
        QHeaderView::mousePressEvent(event);
}

void CZelHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_armed || !m_dragDrop || !(event->buttons() & Qt::LeftButton)) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    if (!m_dragging) {
        const QPoint moved = point - m_pressPoint;
        // Either axis is enough to start: with a start distance of 10, a move of (10, 10) still
        // waits and (11, 0) begins the drag.
        if (std::abs(moved.x()) <= QApplication::startDragDistance() &&
            std::abs(moved.y()) <= QApplication::startDragDistance())
            return;
        m_dragging = true;
        m_dropState = 0;
        m_dropPosition = -1;
        // m_dragging stays set without a picture: later moves stop at the m_dragImage test, but
        // the release still reaches EndDrag and its notification.
        if (m_notify && m_notify(DragNotification::kBeginDrag, m_pressedItem) != 0)
            return;  // the owner drags without a picture
        m_dragImage = std::make_unique<CZelHeaderDragWnd>(*this, m_pressedItem);
        const int left = sectionViewportPosition(m_pressedItem);
        m_dragImage->Create(
            QRect(mapToGlobal(QPoint(left, 0)), QSize(sectionSize(m_pressedItem), height())));
        QWidget* dropTarget = m_dropTarget;
        const QWidget* shown =
            dropTarget && dropTarget->parentWidget() ? dropTarget->parentWidget() : dropTarget;
        // Taken once, in screen coordinates, when the drag starts. A target whose parent, or
        // itself if it has none, is hidden gives an empty rectangle, which contains no point.
        m_dropTargetRect = dropTarget && shown->isVisible()
                               ? QRect(dropTarget->mapToGlobal(QPoint(0, 0)), dropTarget->size())
                               : QRect();
    }
    if (!m_dragImage)
        return;
    m_dragImage->move(global - QPoint(m_dragImage->width() / 2, m_dragImage->height() / 2));
    // Stays -1 unless the mouse is over a section, so a release elsewhere leaves the column order
    // alone. m_dropState tells the places apart: 0 is the header, 1 the drop target and -1
    // anywhere else.
    int position = -1;
    if (rect().contains(point) && logicalIndexAt(point) >= 0) {
        setCursor(Qt::ArrowCursor);
        m_dropState = 0;
        position = DropPositionAt(point);
    } else if (m_dropTarget && m_dropTargetRect.contains(global)) {
        setCursor(Qt::ArrowCursor);
        m_dropState = 1;
    } else {
        setCursor(m_noDropCursor);
        m_dropState = -1;
    }
    if (position != m_dropPosition)
        SetHotDivider(position);
}

void CZelHeaderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const bool armed = m_armed;
    m_armed = false;
    // The release of any button ends a running drag.
    if (m_dragging) {
        EndDrag();
        event->accept();
        return;
    }
    // Qt never saw this press and so cannot report the click; the header emits the signal itself
    // if the mouse is still on the pressed section.
    if (armed && m_dragDrop && event->button() == Qt::LeftButton) {
        // A click without a drag still sorts.
        if (logicalIndexAt(event->position().toPoint()) == m_pressedItem)
            emit sectionClicked(m_pressedItem);
        viewport()->update();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

bool CZelHeaderCtrl::IsOnDivider(int x) const {
    const int item = logicalIndexAt(x);
    if (item < 0)
        return false;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(item);
    const int right = left + sectionSize(item);
    // The first section has no divider on its left. With a margin of 4, a later section from 100
    // to 180 counts as divider for x from 100 to 103 and from 176 to 179.
    return (visualIndex(item) > 0 && x < left + margin) || x >= right - margin;
}

int CZelHeaderCtrl::DropPositionAt(const QPoint& point) const {
    const int item = logicalIndexAt(point);
    if (item < 0)
        return -1;
    const int left = sectionViewportPosition(item);
    // The exact centre counts as left: in a section at 100 that is 80 wide, 140 is left and 141 is
    // right.
    const bool rightOfCentre = point.x() > left + sectionSize(item) / 2;
    return HeaderOrder::DropPosition(visualIndex(item), rightOfCentre, visualIndex(m_pressedItem));
}

void CZelHeaderCtrl::SetHotDivider(int position) {
    m_dropPosition = position;
    // A position equal to count() is valid and means behind the last column. Anything outside the
    // range removes the arrows, which are made again when next needed.
    if (position < 0 || position > count()) {
        m_dropArrows.reset();
        return;
    }
    if (!m_dropArrows) {
        m_dropArrows = std::make_unique<CZelHeaderDropWnd>(m_dropArrowColor);
        m_dropArrows->Create(height());
    }
    int x = 0;
    if (position < count()) {
        x = sectionViewportPosition(logicalIndex(position)) - 1;
    } else {
        const int last = logicalIndex(count() - 1);
        x = sectionViewportPosition(last) + sectionSize(last);
    }
    const QPoint global = mapToGlobal(QPoint(x, height() / 2));
    m_dropArrows->MoveTo(global.x(), global.y());
}

void CZelHeaderCtrl::EndDrag() {
    // The owner is told first, while the order and the drop position are still those of the drag;
    // a non-zero answer keeps the order unchanged.
    const bool keep = m_notify && m_notify(DragNotification::kEndDrag, m_pressedItem) != 0;
    if (!keep && m_dragImage && m_dropPosition >= 0)
        SetOrderArray(*this,
                      HeaderOrder::Rebuild(GetOrderArray(*this), m_pressedItem, m_dropPosition));
    m_dragImage.reset();
    m_dragging = false;
    // Must follow the reordering, since it resets m_dropPosition to -1.
    SetHotDivider(-1);
    unsetCursor();
    viewport()->update();
}

void CZelHeaderCtrl::OnSectionResized(int item, int newSize) {
    // Qt can resize sections while setModel is still in the base class, before m_items has been
    // filled for the new columns.
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return;
    const int clamped = m_items[static_cast<size_t>(item)].Clamp(newSize);
    // This signals a resize again and re-enters the method; it ends once Clamp returns the width
    // unchanged.
    if (clamped != newSize)
        resizeSection(item, clamped);
}
