/*
 * Carries out drops inside the event tree and from the competitor list. The kind of an item is
 * read from the high bits of its id, and the record is then looked up in the comm object. For a
 * run or merge, RecordTarget turns the item under the cursor into a group, and DropRecord queues
 * the change there and commits it. For competitors, DropCompetitors passes each one through a
 * single CompetitorTransfer, queues the removals of a move and the source's new start places, and
 * leaves the commit to the end.
 */
#include "console/events/EventTreeDrop.h"

#include "console/events/StartPositions.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/Merge.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

namespace {

// The highest of these bits decides the kind, so lower ones may be set too: 0x60000005 has both
// the run and the merge bit and counts as a run, while 0x20000005 is a merge.
constexpr uint32_t kRunIdFlag = 0x40000000;
constexpr uint32_t kMergeIdFlag = 0x20000000;
constexpr uint32_t kEventIdFlag = 0x80000000;
// A copied run starts afresh: not deleted, not running, not finished.
constexpr uint32_t kStateFlags =
    CBaseRun::kFlagDeleted | CBaseRun::kFlagStarted | CBaseRun::kFlagStopped;

bool IsRunId(uint32_t id) {
    return (id & kEventIdFlag) == 0 && (id & kRunIdFlag) != 0;
}

bool IsMergeId(uint32_t id) {
    return (id & (kEventIdFlag | kRunIdFlag)) == 0 && (id & kMergeIdFlag) != 0;
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The two entries differ on purpose: a copy that is not possible is left out, a move that is not
// possible stays visible but greyed.
std::vector<EventTreeDrop::MenuItem> Menu(bool copy, bool move) {
    std::vector<EventTreeDrop::MenuItem> items;
    if (copy) {
        items.push_back({EventTreeDrop::kCopyHere, Text("lgMenu_Copy_Here"), true});
    }
    items.push_back({EventTreeDrop::kMoveHere, Text("lgMenu_Move_Here"), move});
    items.push_back({0, std::string(), true});
    items.push_back({EventTreeDrop::kCancel, Text("lgMenu_Cancel"), true});
    return items;
}

}  // namespace

EventTreeDrop::EventTreeDrop(CRMComm& comm) : m_comm(comm) {}

// The signed comparison with -1 also keeps out 0 and 0xFFFFFFFF, the values for no item, before
// any lookup.
bool EventTreeDrop::IsGroup(uint32_t id) const {
    // Event ids are negative; a group is an event below a top-level one.
    const Cevent* event = static_cast<int32_t>(id) < -1 ? m_comm.FindEvent(id) : nullptr;
    return event != nullptr && event->GetParentId() != 0xFFFFFFFF;
}

// A run or merge that is gone gives 0, which IsGroup refuses, so callers need to test for 0 only.
// An id that is neither run nor merge is tried as a group itself.
uint32_t EventTreeDrop::RecordTarget(uint32_t itemId) const {
    uint32_t group = itemId;
    if (IsRunId(itemId)) {
        const CRun* run = m_comm.FindRun(itemId);
        group = run != nullptr ? run->GetEventId() : 0;
    } else if (IsMergeId(itemId)) {
        const CMerge* merge = m_comm.FindMerge(itemId);
        group = merge != nullptr ? merge->GetEventId() : 0;
    }
    return IsGroup(group) ? group : 0;
}

std::vector<EventTreeDrop::MenuItem> EventTreeDrop::RecordMenu(uint32_t draggedId) const {
    return Menu(IsRunId(draggedId), true);
}

bool EventTreeDrop::DropRecord(uint32_t draggedId, uint32_t itemId, uint32_t choice) {
    const uint32_t group = RecordTarget(itemId);
    if (group == 0 || (choice != kCopyHere && choice != kMoveHere)) {
        return false;
    }
    if (IsRunId(draggedId)) {
        const CRun* run = m_comm.FindRun(draggedId);
        if (run == nullptr) {
            return false;
        }
        if (choice == kMoveHere) {
            // Checked before ModifyRun, so that a move into the run's own group opens no record
            // and sends nothing.
            if (run->GetEventId() == group) {
                return false;
            }
            CModifyRun* record = m_comm.ModifyRun(draggedId);
            if (record == nullptr) {
                return false;
            }
            record->SetEventId(group);
        } else {
            CModifyRun* copy = m_comm.NewRun();
            if (copy == nullptr) {
                return false;
            }
            copy->CopySettingsFrom(*run);
            // Must follow CopySettingsFrom, so that state bits taken over with the settings are
            // cleared as well. The other flags stay as they were copied.
            copy->SetFlags(copy->GetFlags() & ~kStateFlags);
            copy->SetEventId(group);
            // Only a copy beside its original needs another name: "Heat 1" becomes "Copy of Heat
            // 1" in its own group and stays "Heat 1" in another.
            copy->SetRunName(run->GetEventId() == group
                                 ? Text("lgLabel_Copy_of") + " " + run->GetRunName()
                                 : run->GetRunName());
        }
        return m_comm.CommitChanges(0, 0);
    }
    // Merges can only be moved. A copy command for one falls through to the final false, in line
    // with RecordMenu, which leaves Copy Here out for merges.
    if (IsMergeId(draggedId) && choice == kMoveHere) {
        const CMerge* merge = m_comm.FindMerge(draggedId);
        if (merge == nullptr || merge->GetEventId() == group) {
            return false;
        }
        CModifyMerge* record = m_comm.ModifyMerge(draggedId);
        if (record == nullptr) {
            return false;
        }
        record->SetEventId(group);
        return m_comm.CommitChanges(0, 0);
    }
    return false;
}

bool EventTreeDrop::IsCompetitorTarget(uint32_t itemId) const {
    return IsRunId(itemId) ? m_comm.FindRun(itemId) != nullptr : IsGroup(itemId);
}

std::vector<EventTreeDrop::MenuItem> EventTreeDrop::CompetitorMenu(uint32_t sourceId) const {
    const CRun* run = IsRunId(sourceId) ? m_comm.FindRun(sourceId) : nullptr;
    const bool finished = run != nullptr && run->HasFlag(CBaseRun::kFlagStopped);
    return Menu(true, !finished);
}

CompetitorTransfer::Summary EventTreeDrop::DropCompetitors(
    uint32_t sourceId, const std::vector<uint32_t>& competitorIds, uint32_t targetId,
    uint32_t choice, IQuestionPrompt& prompt, const CompetitorTransfer::Reporter& reporter,
    std::string* cancelledText) {
    // Created before the checks, so that a refused drop can still return a summary, one to which
    // no competitor was added.
    CompetitorTransfer transfer(m_comm, prompt, reporter);
    if (!IsCompetitorTarget(targetId) || (choice != kCopyHere && choice != kMoveHere)) {
        return transfer.GetSummary();
    }
    if (choice == kMoveHere) {
        // Asks the menu's own rule again, so a move out of a finished run is refused even if the
        // command arrives although its entry was greyed.
        const std::vector<MenuItem> menu = CompetitorMenu(sourceId);
        for (const MenuItem& item : menu) {
            if (item.id == kMoveHere && !item.enabled) {
                return transfer.GetSummary();
            }
        }
    }
    // A run's grid is read before the moves are queued: it is what the operator saw.
    const bool fromRun = choice == kMoveHere && IsRunId(sourceId);
    std::vector<StartPositions::Entry> grid;
    if (fromRun) {
        grid = StartPositions::Read(m_comm, sourceId);
    }
    std::vector<uint32_t> moved;
    for (const uint32_t id : competitorIds) {
        const CBaseCompetitor* held = m_comm.FindCompetitor(sourceId, id);
        // An id that is no longer in the source is skipped and the rest of the series goes on.
        if (held == nullptr) {
            continue;
        }
        // A copy by value, so that the transfer does not depend on the source's record staying in
        // place while changes are queued.
        const CBaseCompetitor competitor = *held;
        const CompetitorTransfer::Outcome outcome = transfer.Add(competitor, targetId, {});
        // Cancelling ends the series but takes nothing back: competitors handled before it keep
        // their queued changes, and the steps after the loop still run for them.
        if (outcome == CompetitorTransfer::Outcome::kCancelled) {
            break;
        }
        // The source gives up a competitor only after the target took it. With any other outcome
        // it stays where it was, so a move cannot lose anyone.
        if (choice == kMoveHere && (outcome == CompetitorTransfer::Outcome::kAdded ||
                                    outcome == CompetitorTransfer::Outcome::kUpdated)) {
            m_comm.DeleteCompetitor(sourceId, id);
            moved.push_back(id);
        }
    }
    // The competitors left behind close the gaps, in the same commit, as after a deletion.
    if (fromRun && !moved.empty()) {
        StartPositions::Queue(m_comm, sourceId, StartPositions::AfterDelete(grid, moved));
    }
    // The new competitors of a run get their start places from this console when they arrive.
    StartPositions::CommitAdditions(m_comm, targetId, transfer.GetSummary().added);
    // The caller's string is written only after a cancel and otherwise keeps its content.
    if (cancelledText != nullptr && transfer.IsCancelled()) {
        *cancelledText = transfer.CancelledText();
    }
    return transfer.GetSummary();
}
