/*
 * Builds the run and merge view as a pane beside the event tree and passes the page's calls on to
 * it. Without a view the calls skip it, though ShowRun and ShowMerge still select the record in
 * the tree.
 */
#include "console/app/ResultFrameWnd.h"

#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

CResultFrameWnd::CResultFrameWnd(CMain* module, CRMComm* comm, ZWnd& page)
    : CPageSplitterFrame(module, comm, page, kSection) {
    std::unique_ptr<IRunMergeView> view = CreatePane<IRunMergeView>(kRunMergeView);
    // The plain pointer is taken before the move below gives the pane away; null means the view
    // was not built.
    m_view = view.get();
    PlacePanes(std::move(view), true, m_view ? m_view->GetResultList() : nullptr);
    if (m_view) {
        m_view->Init(module, comm);
    }
}

void CResultFrameWnd::ShowRun(CBaseRun& run, const std::string& name) {
    if (m_view) {
        m_view->ShowRun(run, name);
    }
    SelectInTree(run.GetId());
}

void CResultFrameWnd::ShowMerge(CBaseMerge& merge, const std::string& name) {
    if (m_view) {
        m_view->ShowMerge(merge, name);
    }
    SelectInTree(merge.GetId());
}

void CResultFrameWnd::Release() {
    if (m_view) {
        m_view->Release();
    }
}

void CResultFrameWnd::Export() {
    if (m_view) {
        m_view->Export();
    }
}

void CResultFrameWnd::Print() {
    if (m_view) {
        m_view->Print();
    }
}

void CResultFrameWnd::ShowTrackChart(bool show) {
    if (m_view) {
        m_view->ShowTrackChart(show);
    }
}
