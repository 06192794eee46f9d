/*
 * Builds the wizard's three pages around a single copy item and decides what Cancel does. AddPages
 * prepares the item with the comm object before any page is created, since the pages receive a
 * pointer to it and share it from then on. Cancelling asks the current page first, then the item,
 * and closes the dialog last.
 */
#include "console/events/CopyGroupWizardDialog.h"

#include "console/events/CopyGroupFinishPage.h"
#include "console/events/CopyGroupGeneralPage.h"
#include "console/events/CopyGroupSelectPage.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <memory>
#include <string>
#include <vector>

CCopyGroupWizardDialog::CCopyGroupWizardDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages go with the frame's window, before the item they point to.
CCopyGroupWizardDialog::~CCopyGroupWizardDialog() = default;

int CCopyGroupWizardDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CCopyGroupWizardDialog::AddPages() {
    m_item.SetData(GetComm());
    SetUp("lgTitle_Copy_Group_Wizard", kPictureId);
    AddPage(std::make_unique<CCopyGroupGeneralPage>(GetComm(), &m_item));
    AddPage(std::make_unique<CCopyGroupSelectPage>(GetComm(), &m_item));
    AddPage(std::make_unique<CCopyGroupFinishPage>(&m_item));
}

void CCopyGroupWizardDialog::OnCancel() {
    CZelWizardPageCallback* page = GetPage(static_cast<size_t>(GetCurrentIndex()));
    if (page != nullptr && !page->CanCancel()) {
        return;  // Escape while the copies are on their way
    }
    // The page allows leaving, but copies may still be outstanding. GiveUp ends the wait and
    // returns the names not created, which the operator sees one per line before the dialog
    // closes; when nothing is waited for, it closes without a message.
    if (m_item.IsWaiting()) {
        const std::vector<std::string> missing = m_item.GiveUp();
        std::string text = CLanguages::CurrentText("lgMsgGeneral_Records_Not_Created") + "\r\n";
        for (const std::string& name : missing) {
            text += "\r\n" + name;
        }
        ZServices::MessageBox().Show(this, text,
                                     CLanguages::CurrentText("lgTitle_Records_Not_Created"),
                                     MB_OK | MB_ICONWARNING);
    }
    CWizardFrameDialog::OnCancel();
}
