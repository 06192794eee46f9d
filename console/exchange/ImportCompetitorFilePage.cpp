/*
 * Takes a file path through Browse and has the importer read that file when the page is left. The
 * path is kept only in the edit field, where OnBrowse writes it and OnLeavePage picks it up.
 */
#include "console/exchange/ImportCompetitorFilePage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/FileField.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>

#include <utility>

unsigned CImportCompetitorFilePage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    page.controls = FileFieldControls("lgLabel_Select_File_To_Import", kPathId, kBrowseId);
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CImportCompetitorFilePage::CImportCompetitorFilePage(CRMComm* comm, CImportCompetitor& importer,
                                                     ImportWizardRoad& road, QWidget* parent)
    : CImportCompetitorPage(RegisterTemplate(), ImportWizardRoad::kFile, comm, importer, road,
                            parent) {
    // Disabled against typing, so the path changes only through OnBrowse. The controls already
    // exist here, once the base constructor is done.
    PathEdit().setEnabled(false);
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CUTF8Edit& CImportCompetitorFilePage::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId));
}

void CImportCompetitorFilePage::OnBrowse() {
    // Serves as input and output: the dialog gets the current path and replaces it with the chosen
    // one. If Open returns false, the field keeps its old text.
    std::string path = PathEdit().GetWindowTextUtf8();
    int filter = 0;
    const std::string name = CLanguages::CurrentText("lgLabel_Competitor_Files");
    if (ZServices::FileDialog().Open(this, CLanguages::CurrentText("lgTitle_Import_Competitors"),
                                     name + " (*.txt *.csv)", filter, path)) {
        PathEdit().SetWindowTextUtf8(path);
    }
}

bool CImportCompetitorFilePage::OnLeavePage() {
    const std::string path = PathEdit().GetWindowTextUtf8();
    // The order matters: ReadFile runs only for a path that FileChosen accepts. Any result of
    // ReadFile other than 1 makes the page return false.
    return FileChosen(this, path) && m_importer.ReadFile(path) == 1;
}
