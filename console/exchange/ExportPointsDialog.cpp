/*
 * Assembles the points export wizard around one export object that its pages share by reference.
 * The comm reaches the export before any page is created, and the choice of mode must be made
 * before the pages are added, because it decides whether the file page exists. The result text
 * stays empty in file mode even after a successful export.
 */
#include "console/exchange/ExportPointsDialog.h"

#include "console/exchange/ExportPointsFinishPage.h"
#include "console/exchange/ExportPointsGeneralPage.h"

#include <memory>

CExportPointsDialog::CExportPointsDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the export: they go first.
CExportPointsDialog::~CExportPointsDialog() {
    RemovePages();
}

int CExportPointsDialog::DoModal() {
    return CZelDialog::DoModal();
}

std::string CExportPointsDialog::GetResultText() const {
    return m_export.IsDocumentOnly() && m_export.IsDone() ? m_export.GetDocumentText()
                                                          : std::string();
}

void CExportPointsDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_export.SetComm(comm);
    SetUp("lgTitle_ExportPoints_Wizard", kPictureId);
    if (!m_export.IsDocumentOnly()) {
        AddPage(std::make_unique<CExportPointsGeneralPage>(comm, m_export));
    }
    AddPage(std::make_unique<CExportPointsFinishPage>(comm, m_export));
}
