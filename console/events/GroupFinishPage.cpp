/*
 * The group wizard's last page: it has the group created when it is shown, tells the user while
 * the answer is awaited, and asks whether to start another group. The state lives in the
 * CGroupItem shared with the wizard; the page only reads it for the wait line and the buttons, and
 * stores the user's choice in it on leaving.
 */
#include "console/events/GroupFinishPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/events/GroupItem.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QFont>
#include <QLabel>
#include <QRadioButton>

#include <utility>

unsigned CGroupFinishPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(kAnotherId, Kind::kRadioButton, "lgButton_Start_New_Group_Wizard", 15, 20, 330, 12),
        At(kNoteId, Kind::kStatic, "lgButton_Start_New_Group_Wizard_Special", 28, 34, 320, 20),
        At(kFinishedId, Kind::kRadioButton, "lgButton_Finished_Group_Wizard", 15, 62, 330, 12),
        At(kWaitId, Kind::kStatic, "lgLabel_Waiting_For_Server", 15, 180, 340, 12),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CGroupFinishPage::CGroupFinishPage(CGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

void CGroupFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    for (const int id : {kAnotherId, kFinishedId}) {
        if (auto* option = dynamic_cast<QRadioButton*>(GetDlgItem(id))) {
            QFont bold = option->font();
            bold.setBold(true);
            option->setFont(bold);
        }
    }
    // Preselected, so that leaving the page untouched ends the wizard instead of starting another
    // group.
    if (auto* finished = dynamic_cast<QRadioButton*>(GetDlgItem(kFinishedId))) {
        finished->setChecked(true);
    }
    if (auto* note = dynamic_cast<QLabel*>(GetDlgItem(kNoteId))) {
        note->setWordWrap(true);
    }
    // Hidden at first, as nothing has been requested before the page is activated.
    GetDlgItem(kWaitId)->hide();
}

void CGroupFinishPage::ActivatePage(bool current) {
    if (current) {
        // The request goes first, so that the refresh right after it already shows the wait line
        // without waiting for a timer tick.
        m_item->CreateGroup();
        OnWizardTimer();
    }
}

bool CGroupFinishPage::OnWizardTimer() {
    GetDlgItem(kWaitId)->setVisible(m_item->IsWaiting());
    return false;
}

bool CGroupFinishPage::OnLeavePage() {
    const auto* another = dynamic_cast<QRadioButton*>(GetDlgItem(kAnotherId));
    // Written on each leave, so an earlier choice is replaced. A missing button counts as not
    // wanting another group.
    m_item->SetAgain(another != nullptr && another->isChecked());
    return true;
}

bool CGroupFinishPage::CanGoNext() {
    return m_item->IsFinishAllowed();
}

// Cancel follows the item's overdue state, so while an answer is still within its time the user
// has to wait.
bool CGroupFinishPage::CanCancel() {
    return m_item->IsOverdue();
}

std::string CGroupFinishPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Group_Finish");
}

std::string CGroupFinishPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Group_Finish_Special");
}
