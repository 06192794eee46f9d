/*
 * Links the merge wizard's combos and run tree to the rules and the store. Combo entries carry
 * their value as item data, so FillCombo, SelectValue and SelectedValue work by value and not by
 * position. The record functions tell runs from merges by id and read their state from the store.
 */
#include "console/championship/MergeWizardPage.h"

#include "console/championship/MergeDefinition.h"
#include "console/controls/RMTreeCtrl.h"
#include "console/ui/UTF8ComboBox.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"

namespace MergeWizardPage {

namespace {

// The top four bits of an id give the record's kind, so 0x40000012 is a run and 0x20000012 a
// merge.
constexpr uint32_t kKindBits = 0xF0000000u;
constexpr uint32_t kRunKind = 0x40000000u;
constexpr uint32_t kMergeKind = 0x20000000u;

}  // namespace

void FillCombo(CUTF8ComboBox& combo, const std::vector<MergeWizardRules::Entry>& entries) {
    combo.clear();
    for (const MergeWizardRules::Entry& entry : entries) {
        const int index =
            combo.AddStringUtf8(MergeWizardRules::ComboText(CLanguages::CurrentText(entry.key)));
        combo.SetItemData(index, entry.value);
    }
}

void FillCombo(CUTF8ComboBox& combo, const std::vector<std::string>& keys) {
    std::vector<MergeWizardRules::Entry> entries;
    for (size_t i = 0; i < keys.size(); ++i) {
        entries.push_back({keys[i], static_cast<int32_t>(i)});
    }
    FillCombo(combo, entries);
}

void SelectValue(CUTF8ComboBox& combo, int32_t value) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetItemData(i) == value) {
            combo.SetCurSel(i);
            return;
        }
    }
    // Clears the selection, so a stored value that the combo does not list shows as no choice and
    // reads back as nullopt.
    combo.SetCurSel(-1);
}

std::optional<int32_t> SelectedValue(const CUTF8ComboBox& combo) {
    const int index = combo.GetCurSel();
    if (index < 0) {
        // Kept apart from 0, which is a valid entry value.
        return std::nullopt;
    }
    return static_cast<int32_t>(combo.GetItemData(index));
}

void ShowGroup(CRMTreeCtrl& tree, CRMComm* comm, uint32_t groupId) {
    tree.SetOptions(false, false, false, true);
    tree.ShowMergesAndRuns(true, true);
    const Cevent* group = comm != nullptr ? comm->FindEvent(groupId) : nullptr;
    // The tree is limited to the parent event only if the group and its parent are both found;
    // otherwise it shows the whole store.
    if (group != nullptr && group->GetParentId() != CBaseEvent::kNoId &&
        comm->FindEvent(group->GetParentId()) != nullptr) {
        tree.SetEventFilter(group->GetParentId(), true);
    } else {
        tree.AttachStore(true);
    }
    // Comes last, because the group's item exists only once the tree is filled.
    tree.ExpandAndSelect(groupId);
}

// Judges the id's bits alone; whether the record still exists is for SourceOf to tell.
bool IsRunOrMerge(uint32_t id) {
    return (id & kKindBits) == kRunKind || (id & kKindBits) == kMergeKind;
}

MergeWizardRules::Source SourceOf(CRMComm* comm, uint32_t id) {
    if (comm == nullptr) {
        return {};
    }
    if (const CRun* run = comm->FindRun(id)) {
        return {true, run->IsFinished()};
    }
    if (const CMerge* merge = comm->FindMerge(id)) {
        // A merge has no finish of its own, so its calculated flag stands for it.
        return {true, (merge->GetFlags() & Championship::CMergeDefinition::kFlagCalculated) != 0};
    }
    return {};
}

}  // namespace MergeWizardPage
