/*
 * Carries out the operator's commands on result rows, given as record ids of competitors in the
 * run m_runId. The changes made here share one path: ModifyCompetitor supplies a record for an id,
 * the loop alters it, and a single CommitChanges after the loop sends the batch. Ids for which no
 * record comes back are passed over. CorrectLaps and AllInRun look at all rows before anything is
 * changed, so one unsuitable row stops the whole command with a message.
 */
#include "console/timing/TimingResultCommands.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

namespace {

constexpr uint8_t kHiddenBit = 0x1;

}  // namespace

void TimingResultCommands::SetHidden(const std::vector<int32_t>& rowIds, bool hidden) {
    for (int32_t id : rowIds) {
        if (CModifyCompetitor* competitor =
                m_comm.ModifyCompetitor(m_runId, static_cast<uint32_t>(id))) {
            // Bit 0 alone is changed and the other bits of the byte survive: 0x06 becomes 0x07
            // when hidden and 0x06 again when shown.
            const uint8_t flags = competitor->GetHidden();
            competitor->SetHidden(hidden ? flags | kHiddenBit
                                         : static_cast<uint8_t>(flags & ~kHiddenBit));
        }
    }
    m_comm.CommitChanges(0, 0);
}

bool TimingResultCommands::MakeUnrelated(const std::vector<int32_t>& rowIds,
                                         IMessageBox& messageBox, QWidget* owner) {
    const int answer = messageBox.Show(
        owner, CLanguages::CurrentText("lgMsgGeneral_Make_Unrelated"),
        CLanguages::CurrentText("lgTitle_Confirm_Make_Unrelated"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        return false;
    }
    for (int32_t id : rowIds) {
        const CBaseCompetitor* held = m_comm.FindCompetitor(m_runId, static_cast<uint32_t>(id));
        // A competitor without transponders is passed over before ModifyCompetitor, so the commit
        // carries no record for it.
        if (held == nullptr || held->GetTransponders().empty()) {
            continue;
        }
        if (CModifyCompetitor* competitor =
                m_comm.ModifyCompetitor(m_runId, static_cast<uint32_t>(id))) {
            competitor->ClearTransponders();
        }
    }
    m_comm.CommitChanges(0, 0);
    // True reports the operator's Yes, even when no row had a transponder to clear.
    return true;
}

bool TimingResultCommands::CorrectLaps(const std::vector<int32_t>& rowIds, int16_t laps,
                                       const LapsOfRow& lapsOf, IMessageBox& messageBox,
                                       QWidget* owner) {
    // Checked before anything is queued, so that a refusal leaves nothing behind for the next
    // commit.
    for (int32_t id : rowIds) {
        const CBaseCompetitor* held = m_comm.FindCompetitor(m_runId, static_cast<uint32_t>(id));
        // One test catches both a shown count of 0 and the -1 for no count. A competitor the run
        // no longer has does not refuse the command; the loop below passes over it as well.
        if (held != nullptr && lapsOf(id) <= 0) {
            CLanguages* languages = CLanguages::Current();
            const std::string name = held->GetNumber() + " " + held->GetFullName();
            messageBox.Show(owner,
                            languages != nullptr
                                ? languages->GetTextArg("lgMsgGeneral_Lap_Correction_No_Laps", name)
                                : std::string("lgMsgGeneral_Lap_Correction_No_Laps"),
                            CLanguages::CurrentText("lgMenu_Penalties_Corrections"),
                            MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    for (int32_t id : rowIds) {
        if (CModifyCompetitor* competitor =
                m_comm.ModifyCompetitor(m_runId, static_cast<uint32_t>(id))) {
            // The new laps are added to the correction already held, so repeated commands build
            // up: 2 with laps -1 becomes 1, and a further -1 gives 0.
            competitor->SetCorrectionLaps(
                static_cast<int16_t>(competitor->GetCorrectionLaps() + laps));
        }
    }
    m_comm.CommitChanges(0, 0);
    return true;
}

bool TimingResultCommands::AllInRun(const std::vector<int32_t>& rowIds, IMessageBox& messageBox,
                                    QWidget* owner) {
    // Stops at the first missing competitor, so the operator gets one message however many are
    // gone.
    for (int32_t id : rowIds) {
        if (m_comm.FindCompetitor(m_runId, static_cast<uint32_t>(id)) == nullptr) {
            messageBox.Show(owner, CLanguages::CurrentText("lgMsgGeneral_Penalty_Competitor_Gone"),
                            CLanguages::CurrentText("lgMenu_Penalties_Corrections"),
                            MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

bool TimingResultCommands::EditPenalties(const std::vector<int32_t>& rowIds,
                                         IMessageBox& messageBox, QWidget* owner) {
    // The check comes first because Penalties gets the whole list of rows, not just those still in
    // the run.
    if (!AllInRun(rowIds, messageBox, owner)) {
        return false;
    }
    Penalties(rowIds);
    return true;
}
