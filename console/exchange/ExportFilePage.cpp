/*
 * Provides the file line shared by the result, lap-time and passing exports. Showing the page
 * looks up the run or merge and fills in a default path, Browse may replace it, and the derived
 * page reads it back when it is left. The derived page supplies the subject and the name parts,
 * and does the export itself.
 */
#include "console/exchange/ExportFilePage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportSubject.h"
#include "console/exchange/FileField.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QAbstractButton>

#include <utility>

// Runs before the page base is constructed, so it takes everything from its arguments and touches
// no member. The options follow the file line's controls in the template.
unsigned CExportFilePage::RegisterTemplate(const Setup& setup,
                                           std::vector<ZDialogTemplate::Control> options) {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(setup.templateId);
    page.controls = FileFieldControls("lgTitle_Select_a_File", setup.pathId, setup.browseId);
    for (ZDialogTemplate::Control& option : options) {
        page.controls.push_back(std::move(option));
    }
    ZResources::Instance().RegisterDialog(std::move(page));
    return setup.templateId;
}

CExportFilePage::CExportFilePage(const Setup& setup, std::vector<ZDialogTemplate::Control> options,
                                 CRMComm* comm, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(setup, std::move(options)), parent),
      m_choice(setup.kind),
      m_comm(comm),
      m_setup(setup) {
    // PathEdit finds its control through m_setup, so this can only run once the members are
    // initialized.
    PathEdit().setEnabled(false);
    QObject::connect(&Button(setup.browseId), &QAbstractButton::clicked, this,
                     [this] { OnBrowse(); });
}

CUTF8Edit& CExportFilePage::PathEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(m_setup.pathId));
}

QAbstractButton& CExportFilePage::Button(int id) const {
    return *dynamic_cast<QAbstractButton*>(GetDlgItem(id));
}

void CExportFilePage::OnBrowse() {
    std::string path = PathEdit().GetWindowTextUtf8();
    // Type values double as filter positions, so the dialog starts on the filter that matches the
    // present path; a path with no known extension starts on the web page filter.
    int filter = m_choice.TypeOf(path);
    if (ZServices::FileDialog().Save(this, CLanguages::CurrentText("lgTitle_Export"),
                                     m_choice.Filter(), filter, path)) {
        PathEdit().SetWindowTextUtf8(m_choice.ChosenPath(path, filter));
    }
}

void CExportFilePage::ActivatePage(bool current) {
    ZProfile* profile = ZProfile::Current();
    if (!current || profile == nullptr) {
        return;
    }
    // Looked up on each activation, and the default then replaces whatever path was in the edit,
    // including one chosen through Browse before. If the run or merge is not found, the edit keeps
    // its text.
    const ExportSubject subject = ExportSubject::Of(m_comm, SubjectId());
    if (subject.found) {
        PathEdit().SetWindowTextUtf8(m_choice.DefaultPath(*profile, DefaultNameParts(subject)));
    }
}

std::string CExportFilePage::GetTitle() {
    return CLanguages::CurrentText(m_setup.titleKey);
}

std::string CExportFilePage::GetSubtitle() {
    return CLanguages::CurrentText(m_setup.subtitleKey);
}

bool CExportFilePage::FileChosen() {
    // The leading :: is needed to reach the free function, which this member of the same name
    // would otherwise hide.
    return ::FileChosen(this, PathEdit().GetWindowTextUtf8());
}

void CExportFilePage::ShowNotWritten(bool subjectMissing) {
    ZServices::MessageBox().Show(
        this,
        CLanguages::CurrentText(subjectMissing ? "lgMsgError_Run_Not_Found"
                                               : "lgMsgGeneral_Unable_to_create_export"),
        CLanguages::CurrentText("lgTitle_Export_Error"), MB_OK | MB_ICONINFORMATION);
}
