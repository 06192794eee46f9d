/*
 * Connects the widget-free wizard rules to the run tree, the store and the message box. Records
 * are looked up by id at each call and no pointer to them is kept, so a record that has gone shows
 * up as missing.
 */
#include "console/championship/GridWizardPage.h"

#include "console/controls/RMTreeCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

namespace GridWizardPage {

// Climbs from the run or merge to its group, then to the group's parent. The parent is looked up
// too, so a returned id names an event the store holds. A run is tried before a merge.
std::optional<uint32_t> EventAbove(CRMComm* comm, uint32_t id) {
    if (comm == nullptr || id == GridWizardRules::kNoId) {
        return std::nullopt;
    }
    uint32_t groupId = GridWizardRules::kNoId;
    if (const CRun* run = comm->FindRun(id)) {
        groupId = run->GetEventId();
    } else if (const CMerge* merge = comm->FindMerge(id)) {
        groupId = merge->GetEventId();
    }
    const Cevent* group = comm->FindEvent(groupId);
    if (group == nullptr || group->GetParentId() == CBaseEvent::kNoId ||
        comm->FindEvent(group->GetParentId()) == nullptr) {
        return std::nullopt;
    }
    return group->GetParentId();
}

void ShowAround(CRMTreeCtrl& tree, CRMComm* comm, uint32_t id) {
    tree.SetOptions(false, false, false, true);
    if (const std::optional<uint32_t> event = EventAbove(comm, id)) {
        tree.SetEventFilter(*event, true);
    } else {
        tree.AttachStore(true);
    }
}

GridWizardRules::TreeSelection Selection(CRMComm* comm, const CRMTreeCtrl& tree, bool merges) {
    using GridWizardRules::TreeSelection;
    TreeSelection selected;
    // Taken before the kind is known, so that a selected run or merge carries its group as well.
    selected.groupId = tree.GetSelectedGroupID();
    if (const uint32_t run = tree.GetSelectedRun(); run != CRMTreeCtrl::kNone) {
        selected.kind = TreeSelection::kRun;
        selected.id = run;
        const CRun* record = comm != nullptr ? comm->FindRun(run) : nullptr;
        selected.exists = record != nullptr;
        selected.flags = record != nullptr ? record->GetFlags() : 0;
        return selected;
    }
    // With merges false, a selected merge is passed over and the group, if there is one, is
    // reported instead.
    if (const uint32_t merge = tree.GetSelectedMerge(); merges && merge != CRMTreeCtrl::kNone) {
        selected.kind = TreeSelection::kMerge;
        selected.id = merge;
        selected.exists = comm != nullptr && comm->FindMerge(merge) != nullptr;
        return selected;
    }
    // A group leaves exists false and flags 0, so callers must look at kind first.
    if (selected.groupId != CRMTreeCtrl::kNone) {
        selected.kind = TreeSelection::kGroup;
        selected.id = selected.groupId;
    }
    return selected;
}

void Refuse(QWidget* owner, const GridWizardRules::Refusal& refusal, unsigned icon) {
    ZServices::MessageBox().Show(owner, CLanguages::CurrentText(refusal.messageKey),
                                 CLanguages::CurrentText(refusal.captionKey), MB_OK | icon);
}

// Without a current language the bare key is returned and the argument does not appear.
std::string TextWith(const std::string& key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : key;
}

}  // namespace GridWizardPage
