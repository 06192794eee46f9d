#pragma once

#include <cstdint>
#include <vector>

class CRMTreeCtrl;
class QTreeWidgetItem;

// Tick boxes on a run tree's records: every run and merge item and every group carries one, a
// group's tick passing to its runs and clearing its merges.
namespace MergeTreeChecks {

// Gives every item that has none a cleared tick box.
void AddBoxes(CRMTreeCtrl& tree);
// After the item's tick changed: its child runs take its state, its child merges are cleared.
void PassToChildren(QTreeWidgetItem& item);
// The ticked runs and merges below a top-level item, in tree order.
std::vector<uint32_t> Checked(const CRMTreeCtrl& tree);
void SetChecked(CRMTreeCtrl& tree, uint32_t id, bool checked);

}  // namespace MergeTreeChecks
