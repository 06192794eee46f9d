/*
 * Switches one pane between a run's results and a merge's results. Init has to come before the
 * first ShowMerge, because the merge window takes the stored module and connection when it is
 * made. Showing one record hides the other window and makes it release its own; Release does this
 * for both. Export, Print and ShowTrackChart then go by which window is not hidden.
 */
#include "console/events/RunMergeView.h"

#include "console/app/DialogLib.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/timing/MergeResultDialog.h"
#include "console/timing/MergeResultListCtrl.h"
#include "console/timing/RunResultDialog.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseMerge.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <algorithm>
#include <any>

unsigned CRunMergeView::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 296, 216);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CRunMergeView::CRunMergeView(QWidget* parent)
    : CZelFormView(RegisterTemplate(), parent), m_run(new CRunResultDialog(this)) {
    // Hidden explicitly, since Qt would otherwise show the child along with its parent, before it
    // has a run.
    m_run->hide();
}

// The windows are children: they go with the view, the run window's chart first.
CRunMergeView::~CRunMergeView() = default;

void CRunMergeView::Init(CMain* module, CRMComm* comm) {
    m_module = module;
    m_comm = comm;
    m_run->SetDataSource(module, comm);
    OnInitialUpdate();
    LayOut();
}

bool CRunMergeView::IsRunShown() const {
    // isHidden looks at the window's own state; isVisible would also be false while a parent is
    // off screen.
    return !m_run->isHidden();
}

bool CRunMergeView::IsMergeShown() const {
    return m_merge != nullptr && !m_merge->isHidden();
}

void CRunMergeView::ShowRun(CBaseRun& run, const std::string& classFilter) {
    m_run->show();
    // With a connection, the run shown is the one found there under the same id, not necessarily
    // the object passed in. Without one, the object itself serves if it is a CRun.
    CRun* held = m_comm != nullptr ? m_comm->FindRun(run.GetId()) : dynamic_cast<CRun*>(&run);
    m_run->CreateTabs(held, classFilter);
    if (m_merge != nullptr) {
        m_merge->hide();
        m_merge->ReleaseMerge();
    }
}

void CRunMergeView::ShowMerge(CBaseMerge& merge, const std::string& classFilter) {
    if (m_merge == nullptr) {
        m_merge = new CMergeResultDialog(this);
        m_merge->SetDataSource(m_module, m_comm);
        // Made after the last layout, so it needs its place now and not at the next resize.
        PlaceWindow(*m_merge);
    }
    m_merge->show();
    m_run->hide();
    m_merge->SetMerge(&merge, classFilter);
    m_run->ReleaseRun();
}

void CRunMergeView::Release() {
    m_run->ReleaseRun();
    m_run->hide();
    if (m_merge != nullptr) {
        m_merge->ReleaseMerge();
        m_merge->hide();
    }
}

void CRunMergeView::Export() {
    if (IsRunShown()) {
        m_run->ExportResults();
    } else if (IsMergeShown()) {
        CDialogLib* dialogs = CDialogLib::Get();
        // Without a merge there is no id to export under. The list travels as a CZelListCtrl
        // pointer, the exact type a std::any_cast must name to get it back.
        if (dialogs != nullptr && m_merge->GetMerge() != nullptr) {
            dialogs->ShowExportDialog(m_merge->GetMerge()->GetId(),
                                      std::any(static_cast<CZelListCtrl*>(&m_merge->GetList())));
        }
    }
}

void CRunMergeView::Print() {
    if (IsRunShown()) {
        m_run->PrintResults();
    } else if (IsMergeShown()) {
        m_merge->PrintResults();
    }
}

int CRunMergeView::ShowTrackChart(bool show) {
    if (!IsRunShown()) {
        return 0;
    }
    m_run->ShowTrackChart(show);
    return 1;
}

CZelListCtrl* CRunMergeView::GetResultList() {
    return &m_run->GetRunResultList();
}

void CRunMergeView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    LayOut();
}

void CRunMergeView::LayOut() {
    PlaceWindow(*m_run);
    if (m_merge != nullptr) {
        PlaceWindow(*m_merge);
    }
}

void CRunMergeView::PlaceWindow(QWidget& window) {
    // The width is held at zero or more: a view 1 wide would give 1 - 2 = -1 and gets 0.
    window.setGeometry(kLeft, 0, std::max(0, width() - kLeft), height());
}
