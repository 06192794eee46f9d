/*
 * Wires the import wizard together: one importer, owned by the frame, is attached to the run and
 * then shared by reference among the four pages.
 */
#include "console/exchange/PassingImportDialog.h"

#include "console/exchange/PassingImportFinishPage.h"
#include "console/exchange/PassingImportGeneralPage.h"
#include "console/exchange/PassingImportProgressPage.h"
#include "console/exchange/PassingImportSelectPage.h"
#include "core/comm/RMComm.h"

#include <memory>

CPassingImportDialog::CPassingImportDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The worker stops before the pages that poll it go, and the pages before the importer.
CPassingImportDialog::~CPassingImportDialog() {
    m_importer.Stop();
    RemovePages();
}

int CPassingImportDialog::DoModal() {
    const int result = CZelDialog::DoModal();
    // Joins the worker whichever way the wizard was closed, before the caller gets the result.
    m_importer.Stop();
    return result;
}

void CPassingImportDialog::AddPages() {
    CRMComm* comm = GetComm();
    // The run is looked up here, so its id must be set earlier; without a comm the importer gets a
    // null run.
    m_importer.Attach(comm, comm != nullptr ? comm->FindRun(m_runId) : nullptr, 0);
    SetUp("lgTitle_Passing_Import_Wizard", kPictureId);
    AddPage(std::make_unique<CPassingImportGeneralPage>(m_importer));
    AddPage(std::make_unique<CPassingImportProgressPage>(m_importer));
    AddPage(std::make_unique<CPassingImportSelectPage>(m_importer));
    AddPage(std::make_unique<CPassingImportFinishPage>(m_importer));
}
