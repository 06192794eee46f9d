#pragma once

#include "platform/ui/ZWnd.h"

#include <QTreeWidget>

#include <string>

// A tree control whose texts are UTF-8. Items are handled by their QTreeWidgetItem; a null
// parent is the root.
class CUTF8TreeCtrl : public QTreeWidget, public ZWnd {
public:
    using HTREEITEM = QTreeWidgetItem*;

    explicit CUTF8TreeCtrl(QWidget* parent = nullptr);

    // Inserts an item under the parent after the sibling (null: as the last one); the item.
    virtual HTREEITEM InsertItemUtf8(const std::string& text, HTREEITEM parent = nullptr,
                                     HTREEITEM insertAfter = nullptr);
    virtual bool SetItemTextUtf8(HTREEITEM item, const std::string& text);
    virtual std::string GetItemTextUtf8(HTREEITEM item) const;
    virtual int MessageBoxUtf8(const std::string& text, const std::string& caption, unsigned type);
};
