/*
 * Lets the operator settle the path the points export will write to. The constructor finds a
 * starting folder, the first activation joins it with the export's default name, and Browse can
 * replace the result. The path edit itself holds the choice between these steps, and the export
 * receives it only when the page is left.
 */
#include "console/exchange/ExportPointsGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportPoints.h"
#include "console/exchange/FileField.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>

#include <filesystem>
#include <utility>

unsigned CExportPointsGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    page.controls = FileFieldControls("lgTitle_Select_a_File", kPathId, kBrowseId);
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CExportPointsGeneralPage::CExportPointsGeneralPage(CRMComm* comm, CExportPoints& exportPoints,
                                                   QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_export(exportPoints) {
    // The field is disabled for typing, so its text comes only from the proposal or from Browse.
    PathEdit().setEnabled(false);
    const CPackage* package = CPackage::Current();
    const std::string documents = package != nullptr ? package->GetPath(2) : std::string();
    ZProfile* profile = ZProfile::Current();
    // The folder of the last written file wins; the package's path serves as the default when the
    // profile has no such entry or there is no profile, and without a package that default is
    // empty.
    m_folder = profile != nullptr
                   ? profile->GetProfileString(CExportPoints::kProfileSection,
                                               CExportPoints::kLastPathEntry, documents)
                   : documents;
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CUTF8Edit& CExportPointsGeneralPage::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId));
}

void CExportPointsGeneralPage::ActivatePage(bool current) {
    // Proposed once; coming back (after a file that could not be written) keeps the choice.
    if (!current || !PathEdit().GetWindowTextUtf8().empty()) {
        return;
    }
    // The name is empty when the run or merge is not held. The field then stays empty, so a later
    // activation tries the proposal again.
    const std::string name = m_export.DefaultFileName();
    if (!name.empty()) {
        PathEdit().SetWindowTextUtf8((std::filesystem::path(m_folder) / name).string());
    }
}

void CExportPointsGeneralPage::OnBrowse() {
    std::string path = PathEdit().GetWindowTextUtf8();
    // The dialog is offered the path without its extension, and the extension is put back on the
    // accepted path: C:/out/Race 1.xml goes in as C:/out/Race 1 and ends as C:/out/Race 1.xml. A
    // cancelled dialog leaves the field and the folder as they were.
    path = std::filesystem::path(path).replace_extension().string();
    int filter = 0;
    if (ZServices::FileDialog().Save(this, CLanguages::CurrentText("lgTitle_ExportPoints"),
                                     CLanguages::CurrentText("lgLabel_Points_Files") + " (*.xml)",
                                     filter, path)) {
        path = CExportPoints::WithXmlExtension(path);
        PathEdit().SetWindowTextUtf8(path);
        m_folder = std::filesystem::path(path).parent_path().string();
    }
}

bool CExportPointsGeneralPage::OnLeavePage() {
    // A path that FileChosen turns down keeps the wizard on this page, and the export keeps its
    // former file name.
    const std::string path = PathEdit().GetWindowTextUtf8();
    if (!FileChosen(this, path)) {
        return false;
    }
    // The folder is remembered once the file is written.
    m_export.SetFileName(path);
    return true;
}

std::string CExportPointsGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_ExportPoints_General_Page");
}

std::string CExportPointsGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_ExportPoints_General_Page_Special");
}
