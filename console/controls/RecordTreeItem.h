#pragma once

#include <QTreeWidgetItem>

#include <cstdint>

class CBaseDataCommInterface;

// An item of the event tree: it carries its record's id (with the kind bits) as item data and
// sorts among its siblings by the tree's record order, read from the store (not owned).
class RecordTreeItem : public QTreeWidgetItem {
public:
    RecordTreeItem(CBaseDataCommInterface* store, uint32_t itemData);

    static uint32_t GetItemData(const QTreeWidgetItem* item);
    // The index of the picture the item shows (-1 for none).
    static int GetImage(const QTreeWidgetItem* item);
    static void SetImage(QTreeWidgetItem& item, int image);

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    CBaseDataCommInterface* m_store;
};
