/*
 * Shows the state of a request and offers Finish once it has succeeded. The page only reads the
 * RunDataAnswer, held by reference, so that object has to outlive the page. Activation and every
 * wizard timer tick call Refresh, which is also how an overdue wait becomes visible, since no
 * event announces it.
 */
#include "console/exchange/RunFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/RunDataAnswer.h"
#include "console/ui/UTF8Static.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <utility>

unsigned RunFinishPage::RegisterTemplate(unsigned templateId, const char* finishedKey) {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(templateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kFinishedId, Kind::kStatic, finishedKey, 10, 10, 350, 20),
        At(kStatusId, Kind::kStatic, "", 10, 36, 350, 60),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return templateId;
}

RunFinishPage::RunFinishPage(unsigned templateId, const char* finishedKey, const char* titleKey,
                             const char* subtitleKey, const RunDataAnswer& answer, QWidget* parent)
    : RunDataPage(RegisterTemplate(templateId, finishedKey), titleKey, subtitleKey, parent),
      m_answer(answer) {}

CUTF8Static& RunFinishPage::FinishedText() const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(kFinishedId));
}

CUTF8Static& RunFinishPage::StatusText() const {
    return *dynamic_cast<CUTF8Static*>(GetDlgItem(kStatusId));
}

void RunFinishPage::ActivatePage(bool current) {
    if (current) {
        Refresh();
    }
}

bool RunFinishPage::OnWizardTimer() {
    Refresh();
    return false;
}

bool RunFinishPage::CanGoNext() {
    return m_answer.IsDone();
}

bool RunFinishPage::CanCancel() {
    // The exact opposite of CanGoNext, so the user can still cancel after a failure or an overdue
    // wait.
    return !m_answer.IsDone();
}

void RunFinishPage::Refresh() {
    FinishedText().setVisible(m_answer.IsDone());
    std::string status = m_answer.GetText();
    // GetText is empty both while waiting and after success, and IsDone tells the two apart.
    if (status.empty() && !m_answer.IsDone()) {
        status = CLanguages::CurrentText("lgLabel_Run_Data_Waiting");
    }
    // Refresh runs on every tick, so the control is written only when its text differs.
    if (StatusText().GetWindowTextUtf8() != status) {
        StatusText().SetWindowTextUtf8(status);
    }
}
