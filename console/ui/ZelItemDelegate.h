#pragma once

#include <QStyledItemDelegate>

#include <functional>

class CZelListBoxItem;

// Draws the lines of an item list or combo box through their item objects and sizes them by
// the items' heights. The box tells it which item a row stands for.
class ZelItemDelegate : public QStyledItemDelegate {
public:
    using ItemAt = std::function<CZelListBoxItem*(int row)>;
    using RowCount = std::function<int()>;

    ZelItemDelegate(ItemAt itemAt, RowCount rowCount, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Draws the item into the rectangle, as the box shows its line.
    static void DrawItem(QPainter& painter, CZelListBoxItem& item, const QRect& rect, bool selected,
                         bool isLast);

private:
    ItemAt m_itemAt;
    RowCount m_rowCount;
};
