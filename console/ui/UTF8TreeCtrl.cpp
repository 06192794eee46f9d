/*
 * Builds a one-column tree without a header, whose item texts are converted between UTF-8 and Qt.
 * Items are passed around as plain pointers, which stay owned by the tree.
 */
#include "console/ui/UTF8TreeCtrl.h"

#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZText.h"

CUTF8TreeCtrl::CUTF8TreeCtrl(QWidget* parent) : QTreeWidget(parent), ZWnd(this) {
    setHeaderHidden(true);
    setColumnCount(1);
}

CUTF8TreeCtrl::HTREEITEM CUTF8TreeCtrl::InsertItemUtf8(const std::string& text, HTREEITEM parent,
                                                       HTREEITEM insertAfter) {
    auto* item = new QTreeWidgetItem(QStringList{ZText::ToQ(text)});
    // The position is counted among the parent's children, or among the top-level items for a null
    // parent. After a sibling at index 0 the new item gets 1. A sibling that is not found under
    // this parent gives -1, and the item is then appended.
    const int position = [&] {
        if (!insertAfter) {
            return parent ? parent->childCount() : topLevelItemCount();
        }
        const int after =
            parent ? parent->indexOfChild(insertAfter) : indexOfTopLevelItem(insertAfter);
        return after < 0 ? (parent ? parent->childCount() : topLevelItemCount()) : after + 1;
    }();
    if (parent) {
        parent->insertChild(position, item);
    } else {
        insertTopLevelItem(position, item);
    }
    return item;
}

bool CUTF8TreeCtrl::SetItemTextUtf8(HTREEITEM item, const std::string& text) {
    if (!item) {
        return false;
    }
    item->setText(0, ZText::ToQ(text));
    return true;
}

std::string CUTF8TreeCtrl::GetItemTextUtf8(HTREEITEM item) const {
    return item ? ZText::FromQ(item->text(0)) : std::string();
}

int CUTF8TreeCtrl::MessageBoxUtf8(const std::string& text, const std::string& caption,
                                  unsigned type) {
    return ZServices::MessageBox().Show(this, text, caption, type);
}
