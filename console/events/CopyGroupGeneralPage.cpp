/*
 * Lets the operator pick the event whose groups are to be copied and hands its id to the shared
 * CCopyGroupItem. The combo box is filled from the data store when the dialog is set up, and
 * activation proposes an event if none is chosen. ChosenEvent is the one test behind both the Next
 * button and leaving the page, so a header line can never become the source.
 */
#include "console/events/CopyGroupGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/controls/RMEventComboBox.h"
#include "console/events/CopyGroupItem.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <utility>

namespace {

constexpr char kEventComboClass[] = "CCopyGroupEventCombo";

}  // namespace

unsigned CCopyGroupGeneralPage::RegisterTemplate() {
    // The class name has to be registered before a dialog is built from the template, which is why
    // the constructor calls this function while initialising its base.
    CZelDialog::RegisterControlClass(
        kEventComboClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return new CRMEventComboBox(parent);
        });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Select_an_Event_to_Copy_From:", 10, 20, 340, 10),
        {kEventId, Kind::kCustom, "", ZDialogTemplate::At(10, 34, 340, 14), 0, kEventComboClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CCopyGroupGeneralPage::CCopyGroupGeneralPage(CRMComm* comm, CCopyGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_comm(comm), m_item(item) {}

CRMEventComboBox& CCopyGroupGeneralPage::Events() const {
    // Needs the dialog's controls to exist, so it must not be called before the base has created
    // them.
    return *dynamic_cast<CRMEventComboBox*>(GetDlgItem(kEventId));
}

void CCopyGroupGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    if (m_comm != nullptr) {
        Events().SetData(m_comm->GetDataStore());
    }
}

int64_t CCopyGroupGeneralPage::ChosenEvent() const {
    const int line = Events().GetCurSel();
    // The signed 64-bit result holds any 32-bit event id and still leaves negative values free for
    // no choice.
    return line >= 0 ? Events().GetItemData(line) : -1;
}

void CCopyGroupGeneralPage::ActivatePage(bool current) {
    // The first line is a year's header: the newest event stands below it.
    if (current && Events().GetCurSel() < 0 && Events().GetCount() > 1) {
        Events().SetCurSel(1);
    }
}

bool CCopyGroupGeneralPage::CanGoNext() {
    return ChosenEvent() >= 0;
}

bool CCopyGroupGeneralPage::OnLeavePage() {
    const int64_t chosen = ChosenEvent();
    if (chosen < 0) {
        return false;
    }
    // The check above makes the narrowing to the unsigned id lossless for event ids.
    m_item->SetSourceEvent(static_cast<uint32_t>(chosen));
    return true;
}

std::string CCopyGroupGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_General");
}

std::string CCopyGroupGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Copy_Group_General_Special");
}
