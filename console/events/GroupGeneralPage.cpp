/*
 * Lets the operator type the name and description held in a shared CGroupItem. The page loads both
 * texts when its controls are set up and writes them back only in OnLeavePage, so until then the
 * item keeps its old values. CanGoNext reads the edit itself for that reason, while OnLeavePage
 * tests the name it has just stored.
 */
#include "console/events/GroupGeneralPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/events/GroupItem.h"
#include "console/ui/UTF8Edit.h"
#include "core/foundation/Languages.h"
#include "platform/ui/ZResources.h"

#include <QLabel>

#include <utility>

// Runs while the base constructor's arguments are evaluated, so the template is registered before
// the base receives its id.
unsigned CGroupGeneralPage::RegisterTemplate() {
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_General", 5, 2, 360, 60),
        At(-1, Kind::kStatic, "lgLabel_Group_Name", 15, 18, 80, 10),
        At(kNameId, Kind::kEdit, "", 100, 16, 255, 13),
        At(-1, Kind::kStatic, "lgLabel_Group_Description", 15, 38, 80, 10),
        At(kDescriptionId, Kind::kEdit, "", 100, 36, 255, 13),
        At(kNoteId, Kind::kStatic, "lgLabel_Group_Note", 5, 70, 360, 20),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CGroupGeneralPage::CGroupGeneralPage(CGroupItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent), m_item(item) {}

// The cast result is dereferenced at once, so the dialog's controls must exist before this is
// called.
CUTF8Edit& CGroupGeneralPage::NameEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kNameId));
}

CUTF8Edit& CGroupGeneralPage::DescriptionEdit() const {
    return *dynamic_cast<CUTF8Edit*>(GetDlgItem(kDescriptionId));
}

void CGroupGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    NameEdit().setMaxLength(kNameLimit);
    DescriptionEdit().setMaxLength(kDescriptionLimit);
    // A nameless item shows a translated default, which becomes the group's name if the operator
    // leaves it as it is.
    NameEdit().SetWindowTextUtf8(m_item->GetName().empty()
                                     ? CLanguages::CurrentText("lgLabel_New_Group")
                                     : m_item->GetName());
    DescriptionEdit().SetWindowTextUtf8(m_item->GetDescription());
    if (auto* note = dynamic_cast<QLabel*>(GetDlgItem(kNoteId))) {
        note->setWordWrap(true);
    }
}

void CGroupGeneralPage::ActivatePage(bool current) {
    if (current) {
        NameEdit().selectAll();
        NameEdit().setFocus();
    }
}

bool CGroupGeneralPage::OnLeavePage() {
    // Both texts are stored before the name is tested, so a false result still leaves an empty
    // name in the item.
    m_item->SetName(NameEdit().GetWindowTextUtf8());
    m_item->SetDescription(DescriptionEdit().GetWindowTextUtf8());
    return !m_item->GetName().empty();
}

bool CGroupGeneralPage::CanGoNext() {
    return !NameEdit().GetWindowTextUtf8().empty();
}

std::string CGroupGeneralPage::GetTitle() {
    return CLanguages::CurrentText("lgLabel_Group_General");
}

std::string CGroupGeneralPage::GetSubtitle() {
    return CLanguages::CurrentText("lgLabel_Group_General_Special");
}
