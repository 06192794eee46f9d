/*
 * Lets the user pick the decoder files and starts reading them when the page is left. The edit
 * field holds the choice between the two steps: Browse writes the joined paths into it, and
 * leaving the page reads them back and hands them to the importer.
 */
#include "console/exchange/PassingImportGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/PassingImport.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>
#include <QLabel>

#include <string>
#include <utility>
#include <vector>

unsigned CPassingImportGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kExplanationId, Kind::kStatic, "lgLabel_Passing_Import_Text_Run", 10, 6, 350, 60),
        At(-1, Kind::kStatic, "lgLabel_Select_Passing_File", 10, 80, 350, 10),
        At(kFilesId, Kind::kEdit, "", 10, 94, 290, 13),
        At(kBrowseId, Kind::kButton, "lgButton_Browse", 306, 93, 54, 15),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CPassingImportGeneralPage::CPassingImportGeneralPage(CPassingImport& importer, QWidget* parent)
    : CPassingImportPage(RegisterTemplate(), PassingImportPages::kGeneral,
                         "lgLabel_Passing_Import_General", "lgLabel_Passing_Import_General_Special",
                         importer, parent) {
    // With typing disabled, the text comes from Browse alone and keeps the ";" form that the
    // importer's file list expects.
    FilesEdit().setEnabled(false);
    if (auto* explanation = dynamic_cast<QLabel*>(GetDlgItem(kExplanationId))) {
        explanation->setWordWrap(true);
        explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CUTF8Edit& CPassingImportGeneralPage::FilesEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kFilesId));
}

void CPassingImportGeneralPage::OnBrowse() {
    const std::string filter = CLanguages::CurrentText("lgLabel_Decoder_Passing_File") + " (*.k5)";
    std::vector<std::string> paths;
    const std::string start = FilesEdit().GetWindowTextUtf8();
    // A cancelled dialog returns here, which leaves the earlier choice in the field.
    if (!ZServices::FileDialog().OpenMany(
            this, CLanguages::CurrentText("lgTitle_Select_Passing_File"), filter, start, paths)) {
        return;
    }
    std::string joined;
    // The separator goes before each path but the first: /a/1.k5 and /a/2.k5 become
    // "/a/1.k5;/a/2.k5".
    for (const std::string& path : paths) {
        joined += (joined.empty() ? "" : ";") + path;
    }
    FilesEdit().SetWindowTextUtf8(joined);
}

bool CPassingImportGeneralPage::OnLeavePage() {
    const std::string files = FilesEdit().GetWindowTextUtf8();
    // Stays on the page even when files are picked in the dialog opened here; the user sees the
    // choice and presses Next again.
    if (files.empty()) {
        OnBrowse();
        return false;
    }
    // The list must be set before the start, because the worker reads it and it may not change
    // while the worker runs. No page offers Back, so a started import is not asked for a second
    // time.
    m_importer.SetFileList(files);
    m_importer.Start();
    return true;
}
