/*
 * Lets the user choose a run file through an open or save dialog, depending on the mode. The text
 * of the path edit is the only record of the choice: CanGoNext tests it and the next Browse starts
 * from it. The template has to be registered before the constructor runs, because the constructor
 * already looks up its controls.
 */
#include "console/exchange/RunFilePage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/FileField.h"
#include "console/exchange/RunExport.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>

#include <utility>

unsigned RunFilePage::RegisterTemplate(unsigned templateId, const char* labelKey) {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(templateId);
    page.controls = FileFieldControls(labelKey, kPathId, kBrowseId);
    ZResources::Instance().RegisterDialog(std::move(page));
    return templateId;
}

RunFilePage::RunFilePage(unsigned templateId, Mode mode, const char* titleKey,
                         const char* subtitleKey, QWidget* parent)
    : RunDataPage(templateId, titleKey, subtitleKey, parent), m_mode(mode) {
    // With typing blocked, a path for saving cannot bypass the extension handling in OnBrowse.
    PathEdit().setReadOnly(true);
    QObject::connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kBrowseId)),
                     &QAbstractButton::clicked, this, [this] { OnBrowse(); });
}

CUTF8Edit& RunFilePage::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kPathId));
}

bool RunFilePage::CanGoNext() {
    return !PathEdit().GetWindowTextUtf8().empty();
}

void RunFilePage::OnBrowse() {
    const std::string filter = CLanguages::CurrentText("lgLabel_Run_Files") + " (*.xml)";
    // The same variable offers the current path to the dialog and receives the new one. The edit
    // changes only when the dialog reports success, so a cancel keeps the earlier choice.
    std::string path = PathEdit().GetWindowTextUtf8();
    int filterIndex = 0;
    if (m_mode == Mode::kOpen) {
        // The chosen file is read as it is named.
        if (ZServices::FileDialog().Open(this, CLanguages::CurrentText("lgTitle_Import_Runs"),
                                         filter, filterIndex, path)) {
            PathEdit().SetWindowTextUtf8(path);
        }
    } else if (ZServices::FileDialog().Save(this, CLanguages::CurrentText("lgTitle_Export_Runs"),
                                            filter, filterIndex, path)) {
        PathEdit().SetWindowTextUtf8(CRunExport::FileName(path));
    }
}
