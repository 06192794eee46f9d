/*
 * Puts the competitor import wizard together. AddPages prepares one importer and then adds the
 * pages in the order they are listed; the pages share that importer and the road by reference, and
 * hand their results on through them. SetClients and SetTargetId must be called before AddPages
 * runs, because it passes their values on at once.
 */
#include "console/exchange/ImportCompetitorDialog.h"

#include "console/app/Main.h"
#include "console/exchange/ImportCompetitorCreatePage.h"
#include "console/exchange/ImportCompetitorFilePage.h"
#include "console/exchange/ImportCompetitorFinishPage.h"
#include "console/exchange/ImportCompetitorFormatPage.h"
#include "console/exchange/ImportCompetitorGeneralPage.h"
#include "console/exchange/ImportCompetitorGroupRunPage.h"

#include <memory>

CImportCompetitorDialog::CImportCompetitorDialog(QWidget* parent) : CWizardFrameDialog(parent) {}

// The pages point to the importer and the road: they go first.
CImportCompetitorDialog::~CImportCompetitorDialog() {
    // The base class destructor would come too late for this: m_importer and m_road are destroyed
    // before it runs.
    RemovePages();
}

int CImportCompetitorDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CImportCompetitorDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_importer.Attach(comm, m_decoders);
    m_importer.SetTargetId(m_targetId);
    SetUp("lgTitle_Import_Competitor_Wizard", kPictureId);
    AddPage(std::make_unique<CImportCompetitorGeneralPage>(comm, m_importer, m_road));
    AddPage(std::make_unique<CImportCompetitorFilePage>(comm, m_importer, m_road));
    AddPage(std::make_unique<CImportCompetitorGroupRunPage>(comm, m_importer, m_road));
    AddPage(
        std::make_unique<CImportCompetitorFormatPage>(m_main, m_files, comm, m_importer, m_road));
    AddPage(std::make_unique<CImportCompetitorCreatePage>(comm, m_importer, m_road));
    AddPage(std::make_unique<CImportCompetitorFinishPage>(m_main, comm, m_importer, m_road));
}
