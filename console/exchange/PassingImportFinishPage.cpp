/*
 * Adds the passings of the chosen window to the run when the user leaves the page, then reports
 * the outcome. The result of that one call selects either a closing message, after which the
 * wizard may go on, or a refusal text that keeps the page open for another try. The importer's
 * added and skipped counts belong to its latest call, so the message is built only after adding.
 */
#include "console/exchange/PassingImportFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/PassingImport.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <utility>

// Called among the base constructor's arguments, so the template is registered before the base
// class uses its id.
unsigned CPassingImportFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kTextId, Kind::kStatic, "lgLabel_Click_On_Finish_to_Add_Passings", 10, 10, 350, 20),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CPassingImportFinishPage::CPassingImportFinishPage(CPassingImport& importer, QWidget* parent)
    : CPassingImportPage(RegisterTemplate(), PassingImportPages::kFinish,
                         "lgLabel_Passing_Import_Finish", "lgLabel_Passing_Import_Finish_Special",
                         importer, parent) {}

std::string CPassingImportFinishPage::ClosingText() const {
    const CLanguages* languages = CLanguages::Current();
    std::string text = languages != nullptr
                           ? languages->FormatText("lgMsgGeneral_Passing_Import_Done",
                                                   static_cast<int>(m_importer.GetAddedCount()),
                                                   static_cast<int>(m_importer.GetSkippedCount()))
                           : std::string();
    // Damaged records and skipped files get their own paragraphs only when there are some, so a
    // clean import shows the summary alone.
    if (m_importer.GetDroppedRecords() > 0 && languages != nullptr) {
        text += "\n\n" + languages->FormatText("lgMsgGeneral_Passing_Import_Records_Dropped",
                                               static_cast<int>(m_importer.GetDroppedRecords()));
    }
    if (!m_importer.GetSkippedFiles().empty()) {
        std::string names;
        // Each name starts a new line: a.k5 and b.k5 follow the heading as "\na.k5\nb.k5".
        for (const std::string& name : m_importer.GetSkippedFiles()) {
            names += "\n" + name;
        }
        text +=
            "\n\n" + CLanguages::CurrentText("lgMsgGeneral_Passing_Import_Files_Skipped") + names;
    }
    return text;
}

bool CPassingImportFinishPage::OnLeavePage() {
    const std::string caption = CLanguages::CurrentText("lgTitle_Passing_Import_Wizard");
    // Every result but kAdded sets a key, and kAdded returns from inside the switch, so the key is
    // never null at the message below. A new result needs its own case to keep that true.
    const char* refusal = nullptr;
    switch (m_importer.AddToRun()) {
        case CPassingImport::AddResult::kAdded:
            ZServices::MessageBox().Show(this, ClosingText(), caption, MB_OK | MB_ICONINFORMATION);
            return true;
        case CPassingImport::AddResult::kRunRunning:
            refusal = "lgMsgGeneral_Passing_Import_Run_Running";
            break;
        case CPassingImport::AddResult::kRunPassingsPending:
            refusal = "lgMsgGeneral_Passing_Import_Run_Passings_Pending";
            break;
        case CPassingImport::AddResult::kNoRun:
            refusal = "lgMsgGeneral_Passing_Import_No_Run";
            break;
    }
    ZServices::MessageBox().Show(this, CLanguages::CurrentText(refusal), caption,
                                 MB_OK | MB_ICONWARNING);
    return false;
}
