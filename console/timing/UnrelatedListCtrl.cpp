/*
 * Shows one run's unrelated transponders in a result list and passes a double-clicked one to the
 * timing manager. Init supplies the data source and manager and has to run before OpenRun, which
 * opens the view for the run's id. OpenRun and CloseRun form a pair around the column set: one
 * loads it, the other saves it.
 */
#include "console/timing/UnrelatedListCtrl.h"

#include "console/controls/ResultListKeys.h"
#include "console/controls/ResultListSupport.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingResultMenu.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/Run.h"

#include <QKeyEvent>
#include <QMouseEvent>

CUnrelatedListCtrl::CUnrelatedListCtrl(QWidget* parent) : CRMListCtrl(parent) {}

void CUnrelatedListCtrl::Init(CMain* module, CRMComm* comm, CTimingManager* manager) {
    SetDataSource(module, comm);
    ResultListSupport::ApplyBackground(*this);
    m_manager = manager;
    m_emptyListText = CLanguages::CurrentText("lgLabel_ThereAreNoItemsToView");
}

// A null run changes nothing, so a run that is already open stays open; CloseRun is what empties
// the list.
void CUnrelatedListCtrl::OpenRun(CRun* run) {
    if (run == nullptr) {
        return;
    }
    m_run = run;
    for (const char* key :
         {kTransponderKey, "lgHeader_TimeOfDay", "lgHeader_Passing_Count", "lgHeader_Timeline"}) {
        ShowColumn(std::string(key));
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", run->GetId());
    OpenView(kView, false, parameters, 0);
    LoadColumnSet(kColumnSet);
}

// The columns are saved before the view is detached. Clearing m_run makes a second call skip the
// save.
void CUnrelatedListCtrl::CloseRun() {
    if (m_run != nullptr) {
        SaveColumnSet(kColumnSet);
    }
    DetachView();
    m_run = nullptr;
}

uint32_t CUnrelatedListCtrl::GetSelectedTransponder() const {
    const CVxViewRow* row = GetSelectedRow();
    const CVxView* view = GetView();
    if (row == nullptr || view == nullptr) {
        return 0;
    }
    const CVxViewCell* cell = row->GetCell(view->FindColumnIndex(kTransponderKey));
    return cell != nullptr ? cell->GetDWord() : 0;
}

// The sort is set again after the base class has handled the new columns, so a column change
// cannot leave the list sorted otherwise.
void CUnrelatedListCtrl::OnViewColumnsChanged(CVxView* view) {
    CRMListCtrl::OnViewColumnsChanged(view);
    SetSortColumn(kTransponderKey, true);
}

bool CUnrelatedListCtrl::OnCommand(uint32_t id) {
    if (id == TimingResultMenu::kKeySelectAll) {
        SelectAll(true);
        return true;
    }
    return false;
}

void CUnrelatedListCtrl::keyPressEvent(QKeyEvent* event) {
    // Only the last slot carries a command, so a nonzero answer means select all.
    if (ListKeyCommand(*event, {0, 0, 0, 0, 0, TimingResultMenu::kKeySelectAll}) != 0) {
        OnCommand(TimingResultMenu::kKeySelectAll);
        event->accept();
        return;
    }
    CRMListCtrl::keyPressEvent(event);
}

// A zero transponder means no usable row is selected, and nothing is requested.
void CUnrelatedListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    const uint32_t transponder = GetSelectedTransponder();
    if (m_manager != nullptr && transponder != 0) {
        m_manager->ShowUnrelatedTransponder(transponder);
    }
}
