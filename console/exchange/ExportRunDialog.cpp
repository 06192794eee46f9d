/*
 * Builds the run export wizard, whose two pages share one exporter.
 */
#include "console/exchange/ExportRunDialog.h"

#include "console/exchange/ExportRunCreatePage.h"
#include "console/exchange/ExportRunFinishPage.h"
#include "console/exchange/RunExport.h"

CExportRunDialog::CExportRunDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the exporter: they go first.
CExportRunDialog::~CExportRunDialog() {
    RemovePages();
}

int CExportRunDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CExportRunDialog::AddPages() {
    CRMComm* comm = GetComm();
    // The exporter is created here and not in the constructor because it takes the event id, which
    // is set after construction. It must exist before the pages, which are built with references
    // to it.
    m_exporter = std::make_unique<CRunExport>(comm, m_eventId);
    SetUp("lgTitle_Export_Run_Wizard", kPictureId);
    AddPage(std::make_unique<CExportRunCreatePage>(comm, *m_exporter));
    AddPage(std::make_unique<CExportRunFinishPage>(comm, *m_exporter));
}
