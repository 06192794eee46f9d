/*
 * Runs the lap-time export as a two-page wizard around a hidden list that does the work. The first
 * page fills in the list's settings and opens its view, while the finish page follows the outcome
 * through callbacks that query the list. The list reports back through OnDone, which speaks up
 * only on failure.
 */
#include "console/exchange/ExportLaptimesDialog.h"

#include "console/exchange/ExportFinishPage.h"
#include "console/exchange/ExportLaptimesGeneralPage.h"
#include "core/foundation/Languages.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <memory>

CExportLaptimesDialog::CExportLaptimesDialog(QWidget* parent)
    : CWizardFrameDialog(parent), m_laptimes(this) {
    // The list is never shown; it only needs to exist as a widget to receive the view.
    m_laptimes.setGeometry(0, 0, 10, 10);
    m_laptimes.hide();
    m_laptimes.SetDoneHandler([this](CExportLaptimes::State state) { OnDone(state); });
}

// The pages point to the list: they go first.
CExportLaptimesDialog::~CExportLaptimesDialog() {
    RemovePages();
}

int CExportLaptimesDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CExportLaptimesDialog::OnDone(CExportLaptimes::State state) {
    if (state == CExportLaptimes::State::kWritten) {
        return;
    }
    ZServices::MessageBox().Show(
        this,
        CLanguages::CurrentText(state == CExportLaptimes::State::kRunMissing
                                    ? "lgMsgError_Run_Not_Found"
                                    : "lgMsgGeneral_Unable_to_create_export"),
        CLanguages::CurrentText("lgTitle_Export_Error"), MB_OK | MB_ICONINFORMATION);
}

void CExportLaptimesDialog::AddPages() {
    // Done here and not in the constructor, because SetMain is called on an already constructed
    // dialog.
    m_laptimes.SetDataSource(m_main, GetComm());
    SetUp("lgTitle_Export_Laptimes_Wizard", kPictureId);
    AddPage(std::make_unique<CExportLaptimesGeneralPage>(GetComm(), m_laptimes));
    const CExportFinishPage::Setup finish = {
        kFinishTemplateId, CExportFinishPage::kOpenFileId, "lgLabel_Export_Laptimes_Finish_Page",
        "lgLabel_Export_Laptimes_Finish_Page_Special", ExportFileChoice::kLaptimes};
    // The callbacks read the list whenever the page asks, since file name and state change after
    // the pages are built.
    AddPage(std::make_unique<CExportFinishPage>(
        finish, [this] { return m_laptimes.GetFileName(); },
        [this] { return m_laptimes.IsWritten(); },
        [this] {
            // In kIdle and kWaiting both this answer and IsWritten are false, which means the
            // outcome is still open.
            const CExportLaptimes::State state = m_laptimes.GetState();
            return state == CExportLaptimes::State::kNotWritten ||
                   state == CExportLaptimes::State::kRunMissing;
        }));
}
