/*
 * Builds the two import pages around one importer, which is created together with them rather than
 * with the dialog.
 */
#include "console/exchange/ImportRunDialog.h"

#include "console/exchange/ImportRunCreatePage.h"
#include "console/exchange/ImportRunFinishPage.h"
#include "console/exchange/RunImport.h"

CImportRunDialog::CImportRunDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the importer: they go first.
CImportRunDialog::~CImportRunDialog() {
    RemovePages();
}

int CImportRunDialog::DoModal() {
    // The qualifier is needed: without it this override would call itself.
    return CZelDialog::DoModal();
}

void CImportRunDialog::AddPages() {
    CRMComm* comm = GetComm();
    // Made before the pages, because both take a reference to it.
    m_importer = std::make_unique<CRunImport>(comm, m_eventId);
    SetUp("lgTitle_Import_Run_Wizard", kPictureId);
    AddPage(std::make_unique<CImportRunCreatePage>(comm, *m_importer));
    AddPage(std::make_unique<CImportRunFinishPage>(comm, *m_importer));
}
