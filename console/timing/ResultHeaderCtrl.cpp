/*
 * Shows the header of one run or merge, keeping just its id and, for a run, a view. SetDataSource
 * comes first: without a comm object SetRecord stores the id but asks for no view, and paintEvent
 * draws an empty frame. Notices about records or view rows end in update(), and paintEvent then
 * reads the current data afresh and passes it to ResultHeaderModel::Paint.
 */
#include "console/timing/ResultHeaderCtrl.h"

#include "console/controls/RMCommImages.h"
#include "console/timing/ResultHeaderModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "platform/ui/ZQtDC.h"

#include <QPaintEvent>

CResultHeaderCtrl::CResultHeaderCtrl(QWidget* parent)
    : QWidget(parent), m_recordId(ResultHeaderModel::kNoRecord) {
    // Qt then skips erasing the background, which relies on Paint filling the whole client area
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CResultHeaderCtrl::~CResultHeaderCtrl() {
    CMergesObserver::DetachFromAll();
    CRunsObserver::DetachFromAll();
    ReleaseViews();
}

// With a null comm object, or one without a data store, nothing is observed.
void CResultHeaderCtrl::SetDataSource(CRMComm* comm) {
    m_comm = comm;
    if (CBaseDataCommInterface* store = comm != nullptr ? comm->GetDataStore() : nullptr) {
        CMergesObserver::Attach(store);
        CRunsObserver::Attach(store);
    }
}

// The old view is released before the new one is requested. A merge gets no view, so its header
// stays at picture and title.
void CResultHeaderCtrl::SetRecord(uint32_t id, const std::string& classFilter) {
    m_recordId = id;
    ReleaseViews();
    if (m_comm != nullptr && ResultHeaderModel::IsRun(id)) {
        CParameters parameters;
        ResultHeaderModel::RunInfoParameters(id, classFilter, parameters);
        m_runInfoView = m_comm->GetView(ResultHeaderModel::kRunInfoView, false, parameters, 0);
        AttachView(m_runInfoView);
    }
    update();
}

void CResultHeaderCtrl::ReleaseViews() {
    DetachView(m_runInfoView);
    m_runInfoView = nullptr;
}

// A notice without a run is ignored, as there is no id to compare with the shown one.
void CResultHeaderCtrl::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (run != nullptr && ResultHeaderModel::RepaintsFor(kind, run->GetId(), m_recordId)) {
        update();
    }
}

void CResultHeaderCtrl::OnMergesChanged(int32_t kind, CBaseMerge* merge,
                                        int64_t /*requestNumber*/) {
    if (merge != nullptr && ResultHeaderModel::RepaintsFor(kind, merge->GetId(), m_recordId)) {
        update();
    }
}

void CResultHeaderCtrl::OnViewRowsChanged(int32_t /*kind*/, CVxView* /*view*/) {
    update();
}

// The view is going away by itself, so the pointer is just dropped; the next paint leaves out the
// run's values.
void CResultHeaderCtrl::OnViewDestroyed(CVxView* view) {
    if (view == m_runInfoView) {
        m_runInfoView = nullptr;
    }
}

// The record is looked up by id on every paint, so no pointer to it can go stale. If it is no
// longer found, `shown` stays null and the header is blank.
void CResultHeaderCtrl::paintEvent(QPaintEvent* /*event*/) {
    ZQtDC dc(this);
    ResultHeaderModel::Title title;
    const ResultHeaderModel::Title* shown = nullptr;
    if (m_comm != nullptr && ResultHeaderModel::IsRun(m_recordId)) {
        if (CRun* run = m_comm->FindRun(m_recordId)) {
            const CBaseEvent* event = run->GetEvent();
            title = {event != nullptr ? event->GetEventName() : std::string(), run->GetRunName(),
                     CRMCommImages::GetRunImageIndex(*run)};
            shown = &title;
        }
    } else if (m_comm != nullptr && ResultHeaderModel::IsMerge(m_recordId)) {
        if (CBaseMerge* merge = m_comm->FindMerge(m_recordId)) {
            const CBaseEvent* event = merge->GetEvent();
            title = {event != nullptr ? event->GetEventName() : std::string(), merge->GetName(),
                     CRMCommImages::GetMergeImageIndex(*merge)};
            shown = &title;
        }
    }
    ResultInfoText::Values values;
    const ResultInfoText::Values* row = nullptr;
    // A view without visible rows, such as one still empty, gives the title alone.
    if (shown != nullptr && m_runInfoView != nullptr && m_runInfoView->GetVisibleRowCount() > 0) {
        values = ResultInfoText::Values::Read(*m_runInfoView, *m_runInfoView->GetVisibleRow(0));
        row = &values;
    }
    ResultHeaderModel::Paint(dc, {0, 0, width(), height()}, shown, row);
}
