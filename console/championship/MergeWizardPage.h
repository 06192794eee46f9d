#pragma once

#include "console/championship/MergeWizardRules.h"

#include <cstdint>
#include <optional>
#include <vector>

class CRMComm;
class CRMTreeCtrl;
class CUTF8ComboBox;

// What the merge wizard's pages share over their rules: combos filled from rule entries and read
// back by value, and the run tree limited to the event above the merge's group.
namespace MergeWizardPage {

// The entries' texts (language keys translated, CR LF made blanks), each carrying its value.
void FillCombo(CUTF8ComboBox& combo, const std::vector<MergeWizardRules::Entry>& entries);
// The language keys' texts, each carrying its index.
void FillCombo(CUTF8ComboBox& combo, const std::vector<std::string>& keys);
// Selects the entry carrying the value; none when no entry does.
void SelectValue(CUTF8ComboBox& combo, int32_t value);
std::optional<int32_t> SelectedValue(const CUTF8ComboBox& combo);
// The runs and merges of the event above the group, the group expanded and selected.
void ShowGroup(CRMTreeCtrl& tree, CRMComm* comm, uint32_t groupId);
// Whether the id names a run or a merge.
bool IsRunOrMerge(uint32_t id);
// Whether the store holds the run or merge, and whether its result is final.
MergeWizardRules::Source SourceOf(CRMComm* comm, uint32_t id);

}  // namespace MergeWizardPage
