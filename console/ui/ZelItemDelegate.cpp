/*
 * Bridges Qt's item views to self-drawing item objects: the view asks by row, the callbacks give
 * the item and row count, and the item draws itself or tells its height. A row without an item
 * draws nothing and has height 0.
 */
#include "console/ui/ZelItemDelegate.h"

#include "console/ui/ZelListBoxItem.h"
#include "platform/ui/ZQtDC.h"

#include <QPainter>

ZelItemDelegate::ZelItemDelegate(ItemAt itemAt, RowCount rowCount, QObject* parent)
    : QStyledItemDelegate(parent), m_itemAt(std::move(itemAt)), m_rowCount(std::move(rowCount)) {}

void ZelItemDelegate::DrawItem(QPainter& painter, CZelListBoxItem& item, const QRect& rect,
                               bool selected, bool isLast) {
    painter.save();
    painter.setClipRect(rect);
    ZQtDC dc(&painter);
    // Set before Draw because the item's DrawText picks its text colour from this flag.
    item.m_selected = selected;
    // Passes exclusive right and bottom edges, since QRect::right() is one less: left 10 and width
    // 100 give 110, not 109.
    item.Draw(dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
              selected, 0, isLast);
    painter.restore();
}

void ZelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    CZelListBoxItem* item = m_itemAt(index.row());
    if (!item)
        return;
    DrawItem(*painter, *item, option.rect, option.state & QStyle::State_Selected,
             index.row() == m_rowCount() - 1);
}

QSize ZelItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    CZelListBoxItem* item = m_itemAt(index.row());
    return {option.rect.width(), item ? item->GetHeight() : 0};
}
