/*
 * Lets the operator pick the text file for the competitor export and hands the path to the shared
 * settings. Browse writes the chosen path into the edit, and leaving the page copies it from there
 * into the settings, so the edit is the only place the choice lives until then.
 */
#include "console/exchange/ExportCompetitorGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportCompetitorChoices.h"
#include "console/exchange/ExportCompetitorData.h"
#include "console/exchange/FileField.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>

#include <utility>

unsigned CExportCompetitorGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    page.controls = FileFieldControls("lgLabel_Select_File_To_Export", kPathId, kBrowseId);
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CExportCompetitorGeneralPage::CExportCompetitorGeneralPage(CRMComm* comm,
                                                           CExportCompetitorData& data,
                                                           QWidget* parent)
    : CExportCompetitorPage(RegisterTemplate(), "lgLabel_Export_Competitor_General_Page",
                            "lgLabel_Export_Competitor_General_Page_Special", false, comm, data,
                            parent) {
    // The edit is disabled so that its text changes only through Browse, which completes the file
    // name by the chosen filter. Typed text would skip that step.
    PathEdit().setEnabled(false);
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CUTF8Edit& CExportCompetitorGeneralPage::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId));
}

void CExportCompetitorGeneralPage::OnBrowse() {
    // Path and filter carry the dialog's starting values in and its answer out; a cancelled dialog
    // leaves the edit as it was.
    std::string path = PathEdit().GetWindowTextUtf8();
    int filter = ExportCompetitorChoices::kTextFilter;
    if (ZServices::FileDialog().Save(this, CLanguages::CurrentText("lgTitle_Export_Competitors"),
                                     ExportCompetitorChoices::FileFilter(), filter, path)) {
        PathEdit().SetWindowTextUtf8(ExportCompetitorChoices::FileName(path, filter));
    }
}

bool CExportCompetitorGeneralPage::OnLeavePage() {
    const std::string path = PathEdit().GetWindowTextUtf8();
    // Returning false keeps the wizard on this page, with the path in the settings unchanged.
    if (!FileChosen(this, path)) {
        return false;
    }
    m_data.SetPath(path);
    return true;
}
