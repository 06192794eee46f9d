/*
 * Sends the event once, when the page is first shown, and then follows the item's state.
 * ActivatePage commits, the wizard's timer refreshes the text, and the button tests ask the item
 * afresh at each call.
 */
#include "console/setup/EventFinishPage.h"

#include "console/setup/EventItem.h"
#include "console/setup/EventWizardDialog.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <utility>

unsigned CEventFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CEventWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kDoneId, Kind::kStatic, "lgLabel_General_Create_Event_On_Registration_Page", 15, 20, 340,
           24),
        At(kWaitId, Kind::kStatic, "lgLabel_Waiting_For_Server", 15, 20, 340, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CEventFinishPage::CEventFinishPage(CEventItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

void CEventFinishPage::ActivatePage(bool current) {
    // The flag is set before Commit and never cleared, so showing the page again does not commit a
    // second time.
    if (current && !m_sent) {
        m_sent = true;
        m_item->Commit();
    }
    ShowState();
}

bool CEventFinishPage::CanGoNext() {
    return m_item->GetEventId() != CEventItem::kNewEvent;
}

// While the item waits and is not overdue, Cancel stays closed; it is closed once the item is done
// too, unless overdue.
bool CEventFinishPage::CanCancel() {
    return m_item->IsOverdue() || (!m_item->IsWaiting() && !m_item->IsDone());
}

bool CEventFinishPage::OnWizardTimer() {
    ShowState();
    // The tick only refreshes the text; it never asks the wizard to move on.
    return false;
}

void CEventFinishPage::ShowState() {
    const bool done = m_item->IsDone();
    GetDlgItem(kDoneId)->setVisible(done);
    GetDlgItem(kWaitId)->setVisible(!done);
}

std::string CEventFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Event_Finish");
}
