/*
 * Runs the points wizard for one run or merge as two pages in a fixed order. The dialog holds the
 * calculation and hands the same object by reference to both pages, so they work on one shared
 * state. AddPages connects it to the communication object, builds the window title and then adds
 * the pages.
 */
#include "console/championship/PointsDialog.h"

#include "console/championship/PointsFinishPage.h"
#include "console/championship/PointsSchemePage.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <memory>
#include <string>

CPointsDialog::CPointsDialog(CMain* main, CWFComm* files, CVxLogWriter* log, CRMComm* comm,
                             uint32_t id, QWidget* parent)
    : CWizardFrameDialog(parent), m_main(main), m_files(files), m_log(log) {
    SetData(comm);
    m_points.SetId(id);
}

// The pages point to the calculation: they go first.
CPointsDialog::~CPointsDialog() {
    RemovePages();
}

int CPointsDialog::DoModal() {
    return CZelDialog::DoModal();
}

void CPointsDialog::AddPages() {
    CRMComm* comm = GetComm();
    m_points.SetComm(comm);
    SetUp("lgTitle_Points_Wizard", kPictureId);
    // "<wizard> - <group> - <run or merge>" once the records are known.
    const uint32_t id = m_points.GetId();
    std::string name;
    // Keeps this value when no run or merge is found; the title is extended only if FindEvent
    // returns a group.
    uint32_t groupId = 0xFFFFFFFFu;
    // A flag bit inside the id tells a merge from a run, so one number serves both lookups.
    if (comm != nullptr && (id & Championship::CPoints::kMergeFlag) != 0) {
        if (const CMerge* merge = comm->FindMerge(id)) {
            name = merge->GetName();
            groupId = merge->GetEventId();
        }
    } else if (comm != nullptr) {
        if (const CRun* run = comm->FindRun(id)) {
            name = run->GetRunName();
            groupId = run->GetEventId();
        }
    }
    const Cevent* group = comm != nullptr ? comm->FindEvent(groupId) : nullptr;
    if (group != nullptr) {
        SetWindowTextUtf8(CLanguages::CurrentText("lgTitle_Points_Wizard") + " - " +
                          group->GetEventName() + " - " + name);
    }
    AddPage(std::make_unique<CPointsSchemePage>(m_files, comm, m_log, m_points));
    AddPage(std::make_unique<CPointsFinishPage>(m_main, comm, m_points));
}
