/*
 * Carries out the commands of a result list on the competitors behind the selected rows. Status
 * changes and deletions go to the communication object and end in a single commit, while editing,
 * penalties, printing and export are passed on to the dialogs. All of them work on the one run
 * given at construction.
 */
#include "console/controls/ResultCommands.h"

#include "console/controls/IResultListDialogs.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyCompetitor.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"

void ResultCommands::SetStatus(const std::vector<int32_t>& rowIds, uint8_t status) {
    for (int32_t id : rowIds) {
        // A row without a modification record is skipped, and the others still get the status.
        if (CModifyCompetitor* competitor =
                m_comm.ModifyCompetitor(m_runId, static_cast<uint32_t>(id))) {
            competitor->SetStatus(status);
        }
    }
    // Committing after the loop sends the changes of all rows together.
    m_comm.CommitChanges(0, 0);
}

void ResultCommands::Edit(const std::vector<int32_t>& rowIds) {
    if (m_dialogs == nullptr) {
        return;
    }
    for (int32_t id : rowIds) {
        if (m_comm.FindCompetitor(m_runId, static_cast<uint32_t>(id)) != nullptr) {
            m_dialogs->EditCompetitorInRun(m_runId, static_cast<uint32_t>(id), false);
        }
    }
    // Shown after the loop, so one dialog takes all queued competitors instead of one opening per
    // row.
    m_dialogs->ShowCompetitorDialog();
}

bool ResultCommands::Remove(const std::vector<int32_t>& rowIds, IMessageBox& messageBox,
                            QWidget* owner) {
    const int answer = messageBox.Show(
        owner, CLanguages::CurrentText("lgMsgGeneral_Delete_the_selected_competitors"),
        CLanguages::CurrentText("lgTitle_Confirm_Competitor_Delete"), MB_YESNO | MB_ICONQUESTION);
    // Leaves before any record is marked, so a refusal has nothing to commit.
    if (answer == IDNO) {
        return false;
    }
    for (int32_t id : rowIds) {
        m_comm.DeleteCompetitor(m_runId, static_cast<uint32_t>(id));
    }
    m_comm.CommitChanges(0, 0);
    return true;
}

void ResultCommands::Penalties(const std::vector<int32_t>& rowIds) {
    if (m_dialogs == nullptr) {
        return;
    }
    for (int32_t id : rowIds) {
        if (m_comm.FindCompetitor(m_runId, static_cast<uint32_t>(id)) != nullptr) {
            m_dialogs->PreparePenaltyDialog(m_runId, static_cast<uint32_t>(id), false);
        }
    }
    // Only the run is passed here; the competitors were handed over one by one in the loop above.
    m_dialogs->ShowPenaltyDialog(m_runId);
}

void ResultCommands::Print(const CParameters& parameters, const std::string& templateName,
                           const std::any& printSource) {
    if (m_dialogs != nullptr) {
        m_dialogs->PrintTemplate(parameters, templateName, printSource);
    }
}

void ResultCommands::Export(const std::any& context) {
    if (m_dialogs != nullptr) {
        m_dialogs->ShowExportDialog(m_runId, context);
    }
}
