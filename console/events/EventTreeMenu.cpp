/*
 * Works out the event tree's menu and key commands from a plain Selection, and holds the rules for
 * deleting a run. Build and ForKey rank the selection alike, run before merge before group, so the
 * menu and the keys act on the same record. Deleting a run takes two calls, DeleteRunQuestion for
 * the text and then DeleteRun for the change, and both look the run up afresh.
 */
#include "console/events/EventTreeMenu.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "core/model/Merge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

namespace {

constexpr uint32_t kNoParent = 0xFFFFFFFF;
constexpr int kNewRunImage = 22;
constexpr int kNewMergeImage = 21;
constexpr int kNewGroupImage = 20;
constexpr int kModifyImage = 1;
constexpr int kDeleteImage = 2;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Without a current language the bare key is returned and the name is dropped.
std::string Named(const char* key, const std::string& name) {
    const CLanguages* languages = CLanguages::Current();
    return languages == nullptr ? std::string(key) : languages->FormatText(key, name);
}

}  // namespace

std::vector<EventTreeMenu::Item> EventTreeMenu::Build(CRMComm& comm, const Selection& selection) {
    std::vector<Item> items;
    const Cevent* filter =
        selection.filterEvent != kNone ? comm.FindEvent(selection.filterEvent) : nullptr;
    // Nothing can be created or changed without a live top-level event, so a filter on a group,
    // whose parent is another event, gives an empty menu too.
    if (filter == nullptr || filter->IsDeleted() || filter->GetParentId() != kNoParent) {
        return items;
    }
    // A run needs a group to go into, so the entry is greyed until one is selected.
    items.push_back({kNewRun, Text("lgMenu_New_Run"), kNewRunImage, selection.group != kNone});
    if (selection.showsMerges) {
        items.push_back({kNewMergeQuick, Text("lgMenu_New_Merge_Quick"), kNewMergeImage});
        items.push_back({kNewMerge, Text("lgMenu_New_Merge"), kNewMergeImage});
    }
    items.push_back({kNewGroup, Text("lgMenu_New_Group"), kNewGroupImage});
    // Only the first match adds entries: with both a run and its group selected, the menu names
    // the run, while the group still enables New Run above.
    if (selection.run != kNone) {
        const CRun* run = comm.FindRun(selection.run);
        const std::string name = run != nullptr ? run->GetRunName() : Text("lgLabel_Run");
        const bool running = run != nullptr && run->HasFlag(CBaseRun::kFlagStarted);
        // A default Item has command 0 and so serves as the separator.
        items.push_back({});
        items.push_back({kModifyRun, Named("lgMenu_Modify_Run", name), kModifyImage, true, true});
        items.push_back({kDeleteRun, Named("lgMenu_Delete_Run", name), kDeleteImage, !running});
    } else if (selection.merge != kNone) {
        const CMerge* merge = comm.FindMerge(selection.merge);
        const std::string name = merge != nullptr ? merge->GetName() : Text("lgLabel_Merge");
        items.push_back({});
        items.push_back({kModifyMerge, Named("lgMenu_Modify_Merge", name), kModifyImage});
        // The live merge's delete entry is left out altogether, whereas a started run's is only
        // greyed.
        if (selection.merge != selection.liveMerge) {
            items.push_back({kDeleteMerge, Named("lgMenu_Delete_Merge", name), kDeleteImage});
        }
    } else if (selection.group != kNone) {
        const Cevent* group = comm.FindEvent(selection.group);
        const std::string name = group != nullptr ? group->GetEventName() : Text("lgLabel_Group");
        items.push_back({});
        items.push_back({kModifyGroup, Named("lgMenu_Modify_Group", name), kModifyImage});
        items.push_back({kDeleteGroup, Named("lgMenu_Delete_Group", name), kDeleteImage});
    }
    return items;
}

// Returns the same command ids as the menu, so a key and a menu entry can share one handler. A key
// with nothing selected, or any other key, gives 0.
uint32_t EventTreeMenu::ForKey(uint32_t key, const Selection& selection) {
    const bool run = selection.run != kNone;
    const bool merge = selection.merge != kNone;
    const bool group = selection.group != kNone;
    if (key == kKeyDelete) {
        return run ? kDeleteRun : merge ? kDeleteMerge : group ? kDeleteGroup : 0;
    }
    if (key == kKeyEnter) {
        return run ? kModifyRun : merge ? kModifyMerge : group ? kModifyGroup : 0;
    }
    return 0;
}

std::string EventTreeMenu::DeleteRunQuestion(CRMComm& comm, uint32_t runId) {
    const CRun* run = comm.FindRun(runId);
    if (run == nullptr || run->HasFlag(CBaseRun::kFlagStarted)) {
        return {};
    }
    std::string question = Named("lgMsgGeneral_Delete_Run", run->GetRunName());
    // Stopped runs get a second paragraph, since their results go with them.
    if (run->HasFlag(CBaseRun::kFlagStopped)) {
        question += "\r\n\r\n" + Text("lgMsgWarning_This_Delete_the_Results");
    }
    return question;
}

bool EventTreeMenu::DeleteRun(CRMComm& comm, uint32_t runId) {
    const CRun* run = comm.FindRun(runId);
    // Tested again although the question did so too, because the run may have been started or
    // removed while the question was open.
    if (run == nullptr || run->HasFlag(CBaseRun::kFlagStarted)) {
        return false;
    }
    CModifyRun* record = comm.ModifyRun(runId);
    if (record == nullptr) {
        return false;
    }
    // The run is only marked: the deleted bit is added to the flags and the other bits are kept.
    record->SetFlags(record->GetFlags() | CBaseRun::kFlagDeleted);
    return comm.CommitChanges(0, 0);
}
