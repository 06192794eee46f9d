/*
 * Runs the points export while the wizard's last page is shown and reports how it went. Activation
 * opens the result view, the export then builds its document as the view's rows arrive, and the
 * wizard timer polls the export's state. That state alone drives the Finish button, the failure
 * message and the step back to the file page.
 */
#include "console/exchange/ExportPointsFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportPoints.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <filesystem>
#include <utility>

unsigned CExportPointsFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    page.controls = {
        ZDialogTemplate::ControlAt(-1, Kind::kStatic, "lgLabel_Points_Export_Note_v2", 10, 10, 350,
                                   60),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CExportPointsFinishPage::CExportPointsFinishPage(CRMComm* comm, CExportPoints& exportPoints,
                                                 QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_export(exportPoints) {}

void CExportPointsFinishPage::ActivatePage(bool current) {
    // Only the change from hidden to shown opens the view, so a repeated activation does not start
    // the export again. Hiding the page resets the flag, and the next showing is a new attempt.
    const bool shown = current && !m_shown;
    m_shown = current;
    if (!shown) {
        return;
    }
    m_export.SetComm(m_comm);
    // Opening also clears the done and failure states of an earlier attempt, so a failed write is
    // tried again with the newly chosen file.
    m_missing = !m_export.OpenView();
    if (m_missing) {
        // Nothing would ever arrive to build from: the operator may only leave.
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Points_Result_Not_Found"),
            CLanguages::CurrentText("lgTitle_Unable_to_Export"), MB_OK | MB_ICONINFORMATION);
    }
}

bool CExportPointsFinishPage::CanGoNext() {
    return m_export.IsDone();
}

bool CExportPointsFinishPage::OnWizardTimer() {
    // The failure state lasts until the view is opened again, so m_shown keeps a hidden page from
    // reporting it.
    if (m_shown && m_export.HasWriteFailed()) {
        ZServices::MessageBox().Show(
            this, CurrentFormat("lgMsgGeneral_Unable_to_export_points", m_export.GetFileName()),
            CLanguages::CurrentText("lgTitle_Unable_to_Export"), MB_OK | MB_ICONINFORMATION);
        if (CZelWizardDialog* wizard = GetWizard()) {
            wizard->OnBack();
        }
        return false;
    }
    if (m_export.IsDocumentOnly()) {
        return m_export.IsDone();
    }
    // The timer keeps calling after the export is done; the flag limits the profile write to one.
    // For C:/out/a.xml the folder stored is C:/out.
    if (m_shown && m_export.IsDone() && !m_folderStored) {
        m_folderStored = true;
        if (ZProfile* profile = ZProfile::Current()) {
            profile->WriteProfileString(
                CExportPoints::kProfileSection, CExportPoints::kLastPathEntry,
                std::filesystem::path(m_export.GetFileName()).parent_path().string());
        }
    }
    return false;
}

std::string CExportPointsFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_ExportPoints_Finish_Page");
}

std::string CExportPointsFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_ExportPoints_Finish_Page_Special");
}
