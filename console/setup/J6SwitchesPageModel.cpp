/*
 * Read copies the comm's reported switches into the model, the page edits that copy, and Apply
 * sends back what differs.
 */
#include "console/setup/J6SwitchesPageModel.h"

#include "core/comm/J6DataComm.h"

J6SwitchesPageModel::J6SwitchesPageModel(CJ6DataComm* comm) : m_comm(comm) {}

void J6SwitchesPageModel::Read() {
    m_exportKnown = m_comm != nullptr && m_comm->IsCompetitorExportReported();
    m_triggerKnown = m_comm != nullptr && m_comm->IsPassingTriggerReported();
    m_export = m_exportKnown && m_comm->GetCompetitorExport() != 0;
    m_trigger = m_triggerKnown && m_comm->GetPassingTrigger() != 0;
}

void J6SwitchesPageModel::Apply() {
    if (m_comm == nullptr) {
        return;
    }
    // Compares with the comm's value at this moment, not the one Read saw, so a switch already in
    // the wanted state is not sent again.
    if (m_exportKnown && m_export != (m_comm->GetCompetitorExport() != 0)) {
        m_comm->SetCompetitorExport(m_export ? 1 : 0);
    }
    if (m_triggerKnown && m_trigger != (m_comm->GetPassingTrigger() != 0)) {
        m_comm->SetPassingTrigger(m_trigger ? 1 : 0);
    }
}
