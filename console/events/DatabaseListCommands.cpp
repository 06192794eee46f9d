/*
 * Carries out the database list's commands on plain lists of competitor ids. The commands that
 * change data look each id up again in the kDatabase container, so ids whose competitor has gone
 * are passed over. Adding runs through a CompetitorTransfer, whose summary then feeds
 * StartPositions; deleting and resetting queue their changes on the comm and commit them together.
 * Printing changes no record and only fills parameters.
 */
#include "console/events/DatabaseListCommands.h"

#include "console/events/StartPositions.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The ids are written as signed numbers, so one with the top bit set comes out negative:
// 0x80000001 gives "-2147483647". An empty list gives an empty text, which PrintParameters takes
// as no filter.
std::string JoinIds(const std::vector<uint32_t>& ids) {
    std::string text;
    for (const uint32_t id : ids) {
        if (!text.empty()) {
            text += ",";
        }
        text += std::to_string(static_cast<int32_t>(id));
    }
    return text;
}

}  // namespace

CompetitorTransfer::Summary DatabaseListCommands::AddToTarget(
    CRMComm& comm, uint32_t targetId, const std::vector<uint32_t>& competitorIds,
    IQuestionPrompt& prompt, IMessageBox& messageBox, QWidget* owner) {
    CompetitorTransfer transfer(
        comm, prompt, [&messageBox, owner](const std::string& text, const std::string& caption) {
            messageBox.Show(owner, text, caption, MB_OK | MB_ICONINFORMATION);
        });
    // Tested before the target, so that an empty selection ends silently instead of asking for a
    // group.
    if (competitorIds.empty()) {
        return transfer.GetSummary();
    }
    if (targetId == kNoTarget) {
        messageBox.Show(owner, Text("lgMsgGeneral_CannotAddCompetitorToEvent"),
                        Text("lgMsgError_Add_Comp"), MB_OK | MB_ICONINFORMATION);
        return transfer.GetSummary();
    }
    // The registration page clears its target when the record goes; one that went meanwhile
    // takes nothing.
    if (comm.FindRun(targetId) == nullptr && comm.FindEvent(targetId) == nullptr) {
        return transfer.GetSummary();
    }
    CompetitorTransfer::Options options;
    options.alsoIntoGroup = true;
    for (const uint32_t id : competitorIds) {
        const CBaseCompetitor* held = comm.FindCompetitor(kDatabase, id);
        if (held == nullptr) {
            continue;
        }
        // A copy, so that what Add works on does not depend on the comm's own record while the
        // operator may be answering a prompt.
        const CBaseCompetitor competitor = *held;
        if (transfer.Add(competitor, targetId, options) ==
            CompetitorTransfer::Outcome::kCancelled) {
            // Cancelling ends only the loop: competitors added before it stay in the summary and
            // still go to CommitAdditions.
            break;
        }
    }
    // The new competitors of a run get their start places from this console when they arrive.
    StartPositions::CommitAdditions(comm, targetId, transfer.GetSummary().added);
    if (transfer.IsCancelled()) {
        // Shown after CommitAdditions, so an open message box does not hold up the competitors
        // already added.
        messageBox.Show(owner, transfer.CancelledText(), Text("lgMsgError_Add_Comp"),
                        MB_OK | MB_ICONINFORMATION);
    }
    return transfer.GetSummary();
}

size_t DatabaseListCommands::DeleteCompetitors(CRMComm& comm,
                                               const std::vector<uint32_t>& competitorIds) {
    size_t deleted = 0;
    for (const uint32_t id : competitorIds) {
        if (comm.FindCompetitor(kDatabase, id) != nullptr) {
            comm.DeleteCompetitor(kDatabase, id);
            ++deleted;
        }
    }
    // One commit for the whole list, and none if nothing was queued: with ids 7 and 12 and 12
    // already gone, one deletion is committed and 1 returned.
    if (deleted > 0) {
        comm.CommitChanges(0, 0);
    }
    return deleted;
}

size_t DatabaseListCommands::ResetTransponders(CRMComm& comm,
                                               const std::vector<uint32_t>& competitorIds) {
    size_t changed = 0;
    for (const uint32_t id : competitorIds) {
        if (CModifyCompetitor* modify = comm.ModifyCompetitor(kDatabase, id)) {
            modify->ClearTransponders();
            ++changed;
        }
    }
    if (changed > 0) {
        comm.CommitChanges(0, 0);
    }
    return changed;
}

void DatabaseListCommands::PrintParameters(CParameters& parameters,
                                           const std::vector<uint32_t>& selectedIds,
                                           const std::vector<uint32_t>& rowIds,
                                           size_t databaseCount) {
    parameters.SetUInt("UniqueID", kDatabase);
    std::string filter;
    // A selection wins over the rows shown. Without one, 3 rows of 40 give a filter of three ids,
    // while 40 of 40 need none.
    if (!selectedIds.empty()) {
        filter = JoinIds(selectedIds);
    } else if (rowIds.size() != databaseCount) {
        filter = JoinIds(rowIds);
    }
    if (!filter.empty()) {
        parameters.SetString("FilterCompetitors", filter);
    }
}
