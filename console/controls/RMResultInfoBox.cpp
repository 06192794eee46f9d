/*
 * Feeds the information board: it fetches the run's information view, gives it to the drawing item
 * once the columns are known, and asks for a repaint on timer ticks and row changes. Initialize
 * must come before SetRun, which opens no view without the comm object. When the view or the run
 * is destroyed, the pointers to it are dropped before the next paint.
 */
#include "console/controls/RMResultInfoBox.h"

#include "console/controls/RMResultInfoItem.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/Run.h"

#include <QWidget>

CRMResultInfoBox::CRMResultInfoBox(QWidget* parent) : CZelListBox(parent) {}

CRMResultInfoBox::~CRMResultInfoBox() {
    DetachView(m_view);
}

void CRMResultInfoBox::Initialize(CRMComm* comm, const std::array<CZelPng, 5>& flagImages,
                                  bool compact) {
    m_comm = comm;
    auto item = std::make_unique<CRMResultInfoItem>(flagImages, compact);
    // The plain pointer is taken before the move, after which the unique_ptr is empty and the
    // box's lines own the item.
    m_item = item.get();
    AddItem(std::move(item));
    SetTimer(kRepaintTimer, kRunRepaintMs);
}

void CRMResultInfoBox::SetRun(CRun* run) {
    if (m_run != nullptr) {
        Close();
    }
    m_run = run;
    if (run == nullptr || m_comm == nullptr) {
        return;
    }
    CParameters parameters;
    parameters.SetUInt("UniqueID", run->GetId());
    m_view = m_comm->GetView("lgView_RunInfo", false, parameters, 0);
    // Kept before attaching: a view with columns reports them at once.
    AttachView(m_view);
    CAnnouncementsObserver::Attach(run);
    SetTimer(kRepaintTimer, kRunRepaintMs);
}

void CRMResultInfoBox::SetMerge(CBaseMerge* merge) {
    if (m_run != nullptr) {
        Close();
    }
    m_merge = merge;
    if (m_item != nullptr) {
        m_item->SetMerge(merge);
    }
    SetTimer(kRepaintTimer, kMergeRepaintMs);
}

void CRMResultInfoBox::Close() {
    if (m_view != nullptr) {
        // Detaching comes first because it needs the pointers that are cleared below.
        DetachView(m_view);
        if (m_run != nullptr) {
            CAnnouncementsObserver::Detach(m_run);
        }
        m_run = nullptr;
        m_merge = nullptr;
        m_view = nullptr;
        if (m_item != nullptr) {
            m_item->ClearView();
        }
        Repaint();
        KillTimer(kRepaintTimer);
        return;
    }
    if (m_run != nullptr) {
        CAnnouncementsObserver::Detach(m_run);
    }
    m_run = nullptr;
    m_merge = nullptr;
    Repaint();
}

void CRMResultInfoBox::OnViewColumnsChanged(CVxView* view) {
    // The item receives the view only here, and a report from a view other than the current one is
    // ignored.
    if (m_item != nullptr && view == m_view) {
        m_item->SetView(m_run, m_view);
    }
}

void CRMResultInfoBox::OnViewRowsChanged(int32_t /*kind*/, CVxView* /*view*/) {
    Repaint();
}

void CRMResultInfoBox::OnViewDestroyed(CVxView* view) {
    if (view != m_view) {
        return;
    }
    // The run is kept, so the next SetRun still goes through Close, which detaches from its
    // announcements.
    m_view = nullptr;
    if (m_item != nullptr) {
        m_item->ClearView();
    }
    Repaint();
}

void CRMResultInfoBox::OnSubjectDestroyed(CAnnouncementsSubject* subject) {
    if (m_run == nullptr || subject != static_cast<CAnnouncementsSubject*>(m_run)) {
        return;
    }
    DetachView(m_view);
    m_view = nullptr;
    m_run = nullptr;
    if (m_item != nullptr) {
        m_item->ClearView();
    }
    Repaint();
}

void CRMResultInfoBox::OnTimer(uint32_t id) {
    if (id == kRepaintTimer) {
        Repaint();
    }
}

void CRMResultInfoBox::Repaint() {
    // Qt's scroll areas paint on their viewport, so the update goes there. It only queues a paint,
    // and several requests can merge into one.
    viewport()->update();
}
