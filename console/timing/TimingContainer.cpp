/*
 * Keeps a header band and the timing dialog below it on the same open run. Opening a run closes
 * the previous one, attaches to the run and its event, hands the run to the dialog and then asks
 * the comm for the information view. Row changes and a timer only mark the band for repainting;
 * painting reads the run and the view's first visible row afresh. Closing detaches while the old
 * pointers are still held, then drops them.
 */
#include "console/timing/TimingContainer.h"

#include "console/controls/RMCommImages.h"
#include "console/controls/ResultInfoText.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingHeaderModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "platform/ui/ZQtDC.h"

#include <QPaintEvent>

#include <algorithm>

CTimingContainer::CTimingContainer(CMain* module, CRMComm* comm, CFrameLibraryPage* page,
                                   QWidget* parent)
    : QWidget(parent),
      ZWnd(this),
      m_comm(comm),
      m_dialog(new CTimingDialog(module, comm, page, this)) {
    // Qt no longer erases the background, so paintEvent has to cover the area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Stays hidden until the first resizeEvent places it under the band.
    m_dialog->hide();
    m_dialog->resize(size());
    // A stop that starts the next run shows it here; the timing page may take this over.
    m_dialog->GetRunControl().SetOpenRunHandler([this](CRun& run) { OpenRun(&run); });
    SetTimer(TimingHeaderModel::kRepaintTimer, TimingHeaderModel::kRepaintMs);
}

CTimingContainer::~CTimingContainer() {
    // Done here because the dialog, a child widget, still exists; the QWidget base deletes it
    // later.
    CloseRun();
}

void CTimingContainer::OpenRun(CRun* run) {
    CloseRun();
    m_run = run;
    // Type and flags are copied, so NeedsReopen compares with their state at opening even when the
    // run object has changed since. The run must not be null.
    m_opened = {run->GetType(), run->GetFlags()};
    Attach(run);
    if (CBaseEvent* event = run->GetEvent()) {
        m_eventCompetitors = event;
        Attach(event);
    }
    m_dialog->SetRun(run);
    CParameters parameters;
    parameters.SetUInt("UniqueID", run->GetId());
    m_view = m_comm != nullptr ? m_comm->GetView(kRunInfoView, false, parameters, 0) : nullptr;
    AttachView(m_view);
    RepaintHeader();
}

void CTimingContainer::CloseRun() {
    // The detach calls need m_run and m_view, so they come before both are cleared; the dialog is
    // told to close even without a run here.
    if (m_run != nullptr) {
        DetachCompetitors();
        DetachView(m_view);
    }
    m_dialog->CloseRun();
    m_run = nullptr;
    m_view = nullptr;
    RepaintHeader();
}

void CTimingContainer::DetachCompetitors() {
    Detach(m_run);
    // The pointer kept at opening is used rather than asking the run for its event again, so what
    // was attached is what gets detached.
    if (m_eventCompetitors != nullptr) {
        Detach(m_eventCompetitors);
        m_eventCompetitors = nullptr;
    }
}

bool CTimingContainer::NeedsReopen(const CRun& run) const {
    return TimingManagerModel::NeedsReopen(m_opened, run.GetType(), run.GetFlags());
}

void CTimingContainer::OnKey(uint32_t key, int64_t timeUs) {
    m_dialog->OnKey(key, timeUs);
}

void CTimingContainer::OnViewRowsChanged(int32_t /*kind*/, CVxView* /*view*/) {
    RepaintHeader();
}

void CTimingContainer::OnViewDestroyed(CVxView* view) {
    // Keeps paintEvent from reading a view that is gone; the end of another view changes nothing.
    if (view == m_view) {
        m_view = nullptr;
    }
}

void CTimingContainer::OnTimer(uint32_t id) {
    if (id == TimingHeaderModel::kRepaintTimer) {
        RepaintHeader();
    }
}

void CTimingContainer::RepaintHeader() {
    update(0, 0, width(), TimingHeaderModel::kRepaintHeight);
}

void CTimingContainer::paintEvent(QPaintEvent* /*event*/) {
    ZQtDC dc(this);
    TimingHeaderModel::RunTitle title;
    // Null tells Paint that there is no run, as a null row does for the view. Both pointers refer
    // to locals that must live until Paint returns.
    const TimingHeaderModel::RunTitle* shownRun = nullptr;
    if (m_run != nullptr) {
        const CBaseEvent* event = m_run->GetEvent();
        title = {event != nullptr ? event->GetEventName() : std::string(), m_run->GetRunName(),
                 CRMCommImages::GetRunImageIndex(*m_run)};
        shownRun = &title;
    }
    ResultInfoText::Values values;
    const ResultInfoText::Values* row = nullptr;
    if (m_view != nullptr && m_view->GetVisibleRowCount() > 0) {
        values = ResultInfoText::Values::Read(*m_view, *m_view->GetVisibleRow(0));
        row = &values;
    }
    TimingHeaderModel::Paint(dc, {0, 0, width(), height()}, shownRun, row);
}

void CTimingContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window 300 high leaves the dialog 245; one lower than the band leaves it 0.
    m_dialog->setGeometry(0, kDialogTop, width(), std::max(0, height() - kDialogTop));
    m_dialog->show();
}
