/*
 * Puts tick boxes on a run tree's items, spreads a group's tick to its direct children and
 * collects the ticked ids. AddBoxes has to run again after items are added. PassToChildren keeps
 * the last state it passed in the item's own data, which is how it tells a new tick from other
 * changes.
 */
#include "console/championship/MergeTreeChecks.h"

#include "console/championship/MergeWizardPage.h"
#include "console/controls/RMTreeCtrl.h"

#include <QTreeWidgetItem>
#include <QVariant>

namespace MergeTreeChecks {

namespace {

constexpr uint32_t kKindBits = 0xF0000000u;
constexpr uint32_t kRunKind = 0x40000000u;
// The tick state the item last passed on: other changes of an item (a new label) pass nothing.
constexpr int kPassedRole = Qt::UserRole + 0x4D;

// An item that already has the flag is skipped, so its tick survives a repeated call.
void AddBoxesBelow(QTreeWidgetItem& item) {
    if (!(item.flags() & Qt::ItemIsUserCheckable)) {
        item.setFlags(item.flags() | Qt::ItemIsUserCheckable);
        item.setCheckState(0, Qt::Unchecked);
    }
    for (int i = 0; i < item.childCount(); ++i) {
        AddBoxesBelow(*item.child(i));
    }
}

// Looks only at children, so the top-level item itself is not reported; an unticked group is still
// searched.
void CollectBelow(const QTreeWidgetItem& item, std::vector<uint32_t>& ids) {
    for (int i = 0; i < item.childCount(); ++i) {
        const QTreeWidgetItem& child = *item.child(i);
        const uint32_t id = CRMTreeCtrl::GetItemData(const_cast<QTreeWidgetItem*>(&child));
        if (MergeWizardPage::IsRunOrMerge(id) && child.checkState(0) == Qt::Checked) {
            ids.push_back(id);
        }
        CollectBelow(child, ids);
    }
}

}  // namespace

void AddBoxes(CRMTreeCtrl& tree) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        AddBoxesBelow(*tree.topLevelItem(i));
    }
}

void PassToChildren(QTreeWidgetItem& item) {
    const Qt::CheckState state = item.checkState(0);
    const QVariant passed = item.data(0, kPassedRole);
    // An item that has passed nothing yet counts as cleared. A first tick is passed on, a label
    // change after it finds the same state and stops, and clearing the tick is passed on again.
    if (passed.isValid() ? passed.toInt() == state : state == Qt::Unchecked) {
        return;
    }
    // Stored before the children change, because setting data also signals an item change; a
    // handler that calls back in here then stops at the check above.
    item.setData(0, kPassedRole, static_cast<int>(state));
    for (int i = 0; i < item.childCount(); ++i) {
        QTreeWidgetItem& child = *item.child(i);
        const uint32_t id = CRMTreeCtrl::GetItemData(&child);
        if (!MergeWizardPage::IsRunOrMerge(id)) {
            continue;
        }
        child.setCheckState(0, (id & kKindBits) == kRunKind ? state : Qt::Unchecked);
    }
}

std::vector<uint32_t> Checked(const CRMTreeCtrl& tree) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        CollectBelow(*tree.topLevelItem(i), ids);
    }
    return ids;
}

void SetChecked(CRMTreeCtrl& tree, uint32_t id, bool checked) {
    // Boxes come first, since adding one later would clear a tick set before it.
    AddBoxes(tree);
    if (QTreeWidgetItem* item = tree.FindItem(id)) {
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

}  // namespace MergeTreeChecks
