/*
 * Runs the passing export as a two-page wizard over a list that belongs to the caller. The
 * constructor hands list and run id to the export, DoModal refuses to start without a list, and
 * the first page does the writing, so the finish page needs no callbacks for a pending state.
 */
#include "console/exchange/ExportPassingDialog.h"

#include "console/exchange/ExportFinishPage.h"
#include "console/exchange/ExportPassingGeneralPage.h"
#include "console/exchange/FileField.h"

#include <memory>

CExportPassingDialog::CExportPassingDialog(CMain* main, CRMComm* comm, CZelListCtrl* list,
                                           uint32_t id, QWidget* parent)
    : CWizardFrameDialog(parent), m_main(main) {
    SetData(comm);
    m_passing.SetList(list);
    m_passing.SetId(id);
}

// The pages point to the export: they go first.
CExportPassingDialog::~CExportPassingDialog() {
    RemovePages();
}

int CExportPassingDialog::DoModal() {
    if (!HasExportList(this, m_passing.GetList())) {
        return IDCANCEL;
    }
    return CZelDialog::DoModal();
}

void CExportPassingDialog::AddPages() {
    m_passing.SetData(m_main, GetComm());
    SetUp("lgTitle_Export_Passing_Wizard", kPictureId);
    AddPage(std::make_unique<CExportPassingGeneralPage>(GetComm(), m_passing));
    const CExportFinishPage::Setup finish = {
        kFinishTemplateId, kOpenFileId, "lgLabel_Export_Passing_Finish_Page",
        "lgLabel_Export_Passing_Finish_Page_Special", ExportFileChoice::kPassings};
    // The name is fetched on demand, because it is chosen only after this page has been built.
    AddPage(
        std::make_unique<CExportFinishPage>(finish, [this] { return m_passing.GetFileName(); }));
}
