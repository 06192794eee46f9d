/*
 * Assembles the competitor export wizard around one settings object that its pages share. The
 * opener names the group and, if it has one, its list through SetSource before the wizard runs.
 * AddPages then copies the rows into the settings and creates the three pages, so the selection
 * exported is the one present at that moment.
 */
#include "console/exchange/ExportCompetitorDialog.h"

#include "console/exchange/ExportCompetitorCreatePage.h"
#include "console/exchange/ExportCompetitorFinishPage.h"
#include "console/exchange/ExportCompetitorGeneralPage.h"
#include "console/ui/ZelListCtrl.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"

#include <memory>
#include <vector>

CExportCompetitorDialog::CExportCompetitorDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the settings: they go first.
CExportCompetitorDialog::~CExportCompetitorDialog() {
    RemovePages();
}

// The list is borrowed and may be null; it has to stay alive until AddPages has read it.
void CExportCompetitorDialog::SetSource(uint32_t groupId, const CZelListCtrl* list) {
    m_groupId = groupId;
    m_list = list;
}

int CExportCompetitorDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CExportCompetitorDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_data.SetDataStore(comm);
    // The list's rows in its order, as they stand when the wizard opens.
    std::vector<CExportCompetitorData::ListRow> rows;
    // Counting starts afresh, so a repeated call does not add to an earlier total.
    m_highlighted = 0;
    if (m_list != nullptr) {
        for (int row = 0; row < m_list->GetItemCount(); ++row) {
            const int id = m_list->GetItemRecordID(row);
            const bool selected = m_list->IsRowSelected(row);
            m_highlighted += selected ? 1 : 0;
            if (id >= 0) {
                rows.push_back({static_cast<uint32_t>(id), selected});
            }
        }
    } else if (comm != nullptr) {
        // Without a list every competitor of the group becomes an unselected row, which matches
        // the option page disabling "selected" in that case.
        for (const CBaseCompetitor* c = comm->GetFirstCompetitor(m_groupId); c != nullptr;
             c = comm->GetNextCompetitor(m_groupId)) {
            rows.push_back({c->GetId(), false});
        }
    }
    m_data.SetList(std::move(rows), m_groupId);
    SetUp("lgTitle_Export_Competitor_Wizard", kPictureId);
    // Page order matters: leaving the second page writes the file, so the path has to be in the
    // shared settings by then.
    AddPage(std::make_unique<CExportCompetitorGeneralPage>(comm, m_data));
    AddPage(std::make_unique<CExportCompetitorCreatePage>(comm, m_data, m_highlighted,
                                                          m_list != nullptr, m_groupId));
    AddPage(std::make_unique<CExportCompetitorFinishPage>(comm, m_data));
}
