/*
 * Assembles the starting-grid wizard around one creator, which the pages get by pointer and fill
 * in. The caller sets a run or a source first; AddPages then builds the full set of pages, or just
 * the finish page in direct mode. DoModal turns the outcome into OK or Cancel by asking the
 * creator for its grid.
 */
#include "console/championship/StartingGridWizardDialog.h"

#include "console/championship/StartingGridFinishPage.h"
#include "console/championship/StartingGridGeneralPage.h"
#include "console/championship/StartingGridOptionsPage.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"

#include <memory>
#include <utility>
#include <vector>

CStartingGridWizardDialog::CStartingGridWizardDialog(QWidget* parent)
    : CWizardFrameDialog(parent) {}

// The pages go with the frame's window, before the builder they point to.
CStartingGridWizardDialog::~CStartingGridWizardDialog() = default;

// Has to be called before AddPages runs, since the direct mode set here decides which pages are
// made.
void CStartingGridWizardDialog::SetSource(uint32_t id) {
    m_creator.SetMethod(CStartingGridCreator::kResult);
    m_creator.SetSource(id);
    m_creator.SetDirectMode(true);
}

int CStartingGridWizardDialog::DoModal() {
    // Finish without a grid (no target run) is no success.
    return CZelDialog::DoModal() == IDOK && m_creator.HasGrid() ? IDOK : IDCANCEL;
}

void CStartingGridWizardDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_creator.Init(comm);
    SetUp("lgTitle_Starting_Grid_Wizard", kPictureId);
    // Gives a title such as "Wizard - Group - Run". Without a known run the plain title from SetUp
    // stays; a run without a group leaves the middle part empty.
    if (const CRun* run = comm != nullptr ? comm->FindRun(m_creator.GetRunId()) : nullptr) {
        const CBaseEvent* group = run->GetEvent();
        SetWindowTextUtf8(CLanguages::CurrentText("lgTitle_Starting_Grid_Wizard") + " - " +
                          (group != nullptr ? group->GetEventName() : std::string()) + " - " +
                          run->GetRunName());
    }
    std::vector<std::unique_ptr<CZelWizardPageCallback>> pages;
    if (!m_creator.GetDirectMode()) {
        pages.push_back(std::make_unique<CStartingGridGeneralPage>(comm, &m_creator));
        pages.push_back(std::make_unique<CStartingGridOptionsPage>(comm, &m_creator));
    }
    pages.push_back(std::make_unique<CStartingGridFinishPage>(m_main, comm, &m_creator));
    for (std::unique_ptr<CZelWizardPageCallback>& page : pages) {
        // The run trees build their images from the frame's record picture.
        page->SetImageBitmapId(GetImageBitmapId());
        // Ownership goes to the frame here and the local pointer is given up, so anything the page
        // needs must be set before this line.
        AddPage(std::move(page));
    }
}
