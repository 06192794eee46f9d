/*
 * Runs the result export wizard: the caller sets the source first, DoModal refuses to open without
 * a list, and both pages then work on the one export object held here.
 */
#include "console/exchange/ExportDialog.h"

#include "console/exchange/ExportFinishPage.h"
#include "console/exchange/ExportGeneralPage.h"
#include "console/exchange/FileField.h"

#include <memory>

CExportDialog::CExportDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the export: they go first.
CExportDialog::~CExportDialog() {
    RemovePages();
}

void CExportDialog::SetSource(uint32_t id, CZelListCtrl* list) {
    m_result.SetId(id);
    m_result.SetList(list);
}

int CExportDialog::DoModal() {
    if (!HasExportList(this, m_result.GetList())) {
        return IDCANCEL;
    }
    return CZelDialog::DoModal();
}

void CExportDialog::AddPages() {
    m_result.SetData(m_main, GetComm());
    SetUp("lgTitle_Export_Result_Wizard", kPictureId);
    AddPage(std::make_unique<CExportGeneralPage>(GetComm(), m_result));
    // The name is fetched through a callback because the first page sets it only when it is left,
    // long after this page is built.
    AddPage(std::make_unique<CExportFinishPage>(CExportFinishPage::ResultSetup(),
                                                [this] { return m_result.GetFileName(); }));
}
