/*
 * Keeps a tree item's record id and picture index in two data roles of column 0, and lets Qt sort
 * siblings by handing their ids to the record order.
 */
#include "console/controls/RecordTreeItem.h"

#include "console/controls/RecordOrder.h"

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

}  // namespace

RecordTreeItem::RecordTreeItem(CBaseDataCommInterface* store, uint32_t itemData)
    : m_store(store) {
    setData(0, kItemDataRole, QVariant::fromValue<uint>(itemData));
}

uint32_t RecordTreeItem::GetItemData(const QTreeWidgetItem* item) {
    // A null item yields 0xFFFFFFFF, so 0 stays distinguishable from "no item".
    return item != nullptr ? item->data(0, kItemDataRole).toUInt() : 0xFFFFFFFF;
}

int RecordTreeItem::GetImage(const QTreeWidgetItem* item) {
    const QVariant image = item != nullptr ? item->data(0, kImageRole) : QVariant();
    return image.isValid() ? image.toInt() : -1;
}

void RecordTreeItem::SetImage(QTreeWidgetItem& item, int image) {
    item.setData(0, kImageRole, image);
}

// Reads the store on each comparison, so it must outlive the sorted items.
bool RecordTreeItem::operator<(const QTreeWidgetItem& other) const {
    return RecordOrder::CompareTreeItems(*m_store, GetItemData(this), GetItemData(&other)) < 0;
}
