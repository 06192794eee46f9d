/*
 * Shows the closing step of the copy while CCopyGroupItem does the work. The first activation
 * starts the item, and from then on the page only asks it how far it is: the wizard's timer
 * updates the waiting line, and the button checks read the item's phase. Merge errors are
 * collected by the item and shown when the page is left.
 */
#include "console/events/CopyGroupFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/events/CopyGroupItem.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <utility>

unsigned CCopyGroupFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kTextId, Kind::kStatic, "lgLabel_Groups_Succesfully_copied", 10, 20, 340, 20),
        At(kWaitId, Kind::kStatic, "lgLabel_Waiting_For_Server", 10, 180, 340, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CCopyGroupFinishPage::CCopyGroupFinishPage(CCopyGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

void CCopyGroupFinishPage::ActivatePage(bool current) {
    // The wizard may activate the page more than once, but the copy is started only on the first
    // activation that makes it current.
    if (current && !m_started) {
        m_started = true;
        m_item->Start();
    }
    // Sets the waiting line at once instead of leaving it as it was until the next tick.
    OnWizardTimer();
}

bool CCopyGroupFinishPage::OnWizardTimer() {
    GetDlgItem(kWaitId)->setVisible(m_started && !m_item->IsFinishAllowed());
    return false;
}

bool CCopyGroupFinishPage::CanGoNext() {
    return m_item->IsFinishAllowed();
}

bool CCopyGroupFinishPage::CanCancel() {
    // False again once the copy has settled, because the item is overdue only while it is copying.
    return m_item->IsOverdue();
}

bool CCopyGroupFinishPage::OnLeavePage() {
    const std::string errors = m_item->GetMergeErrors();
    // The message only informs: leaving is allowed with or without merge errors.
    if (!errors.empty()) {
        ZServices::MessageBox().Show(
            this, CLanguages::CurrentText("lgMsgGeneral_Copy_Merges_Error") + "\r\n\r\n" + errors,
            CLanguages::CurrentText("lgTitle_Copy_Merge_Error"), MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

std::string CCopyGroupFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_Finish");
}

std::string CCopyGroupFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_Finish_Special");
}
