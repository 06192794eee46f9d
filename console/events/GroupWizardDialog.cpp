/*
 * Joins the three wizard pages around one m_item and decides what closing the window early does.
 * AddPages ties the item to the store and passes its address to the pages, which share it.
 * OnCancel either refuses, gives up a group already sent, or drops what was queued before sending.
 */
#include "console/events/GroupWizardDialog.h"

#include "console/events/GroupFinishPage.h"
#include "console/events/GroupGeneralPage.h"
#include "console/events/GroupRunPage.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <memory>
#include <string>
#include <vector>

CGroupWizardDialog::CGroupWizardDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages go with the frame's window, before the item they point to.
CGroupWizardDialog::~CGroupWizardDialog() = default;

int CGroupWizardDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CGroupWizardDialog::AddPages() {
    // Prepares the first run before a page is made; the item's event id must be set by now.
    m_item.SetData(GetComm());
    SetUp("lgTitle_Group_Wizard", kPictureId);
    AddPage(std::make_unique<CGroupGeneralPage>(&m_item));
    AddPage(std::make_unique<CGroupRunPage>(GetComm(), &m_item));
    AddPage(std::make_unique<CGroupFinishPage>(&m_item));
}

void CGroupWizardDialog::OnCancel() {
    CZelWizardPageCallback* page = GetPage(static_cast<size_t>(GetCurrentIndex()));
    if (page != nullptr && !page->CanCancel()) {
        return;  // Escape while the group's runs are on their way
    }
    if (m_item.IsWaiting()) {
        // Done before the message box opens: an answer arriving while it is up then finds the item
        // given up and commits no runs.
        const std::vector<std::string> missing = m_item.GiveUp();
        std::string text = CLanguages::CurrentText("lgMsgGeneral_Records_Not_Created") + "\r\n";
        for (const std::string& name : missing) {
            text += "\r\n" + name;
        }
        ZServices::MessageBox().Show(this, text,
                                     CLanguages::CurrentText("lgTitle_Records_Not_Created"),
                                     MB_OK | MB_ICONWARNING);
    } else {
        m_item.Cancel();
    }
    CWizardFrameDialog::OnCancel();
}
