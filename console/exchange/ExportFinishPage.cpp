/*
 * Ends an export wizard with a box that decides whether the written file is opened. The box starts
 * from the profile and is saved back when the page is destroyed, while the callbacks given by the
 * owner supply the path and the state of the buttons at the moment they are needed.
 */
#include "console/exchange/ExportFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/FileField.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

#include <utility>

CExportFinishPage::Setup CExportFinishPage::ResultSetup() {
    return {kTemplateId, kOpenFileId, "lgLabel_Export_Finish_Page",
            "lgLabel_Export_Finish_Page_Special", ExportFileChoice::kResults};
}

// The template id and the box id come from the setup, so each export can register its own version
// of this page.
unsigned CExportFinishPage::RegisterTemplate(const Setup& setup) {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(setup.templateId);
    page.controls = {ZDialogTemplate::ControlAt(setup.openFileId, ZDialogTemplate::Kind::kCheckBox,
                                                "lgButton_Open_File", 10, 10, 340, 12)};
    ZResources::Instance().RegisterDialog(std::move(page));
    return setup.templateId;
}

CExportFinishPage::CExportFinishPage(const Setup& setup, std::function<std::string()> path,
                                     std::function<bool()> canFinish,
                                     std::function<bool()> canGoBack, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(setup), parent),
      m_setup(setup),
      m_choice(setup.kind),
      m_path(std::move(path)),
      m_canFinish(std::move(canFinish)),
      m_canGoBack(std::move(canGoBack)) {
    ZProfile* profile = ZProfile::Current();
    // Without a profile the box takes the default of the export's kind: checked for passings,
    // unchecked for the others.
    OpenFileBox().setChecked(profile != nullptr
                                 ? profile->GetProfileInt(m_choice.OpenFileSection(), "OpenFile",
                                                          m_choice.OpenFileDefault()) != 0
                                 : m_choice.OpenFileDefault() != 0);
}

// The state is saved however the wizard ended, cancelling included. It has to happen in this body,
// while the base class and its controls still exist.
CExportFinishPage::~CExportFinishPage() {
    if (ZProfile* profile = ZProfile::Current(); profile != nullptr) {
        profile->WriteProfileInt(m_choice.OpenFileSection(), "OpenFile",
                                 OpenFileBox().isChecked() ? 1 : 0);
    }
}

QAbstractButton& CExportFinishPage::OpenFileBox() const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(m_setup.openFileId));
}

bool CExportFinishPage::OnLeavePage() {
    if (!OpenFileBox().isChecked()) {
        return true;
    }
    // The path is asked for only now, so it is the one last set. The callback must not be empty
    // here, since calling an empty std::function throws.
    OpenExportedFile(this, m_path());
    return true;
}

std::string CExportFinishPage::GetTitle() {
    return CLanguages::CurrentText(m_setup.titleKey);
}

std::string CExportFinishPage::GetSubtitle() {
    return CLanguages::CurrentText(m_setup.subtitleKey);
}
