/*
 * Keeps a header panel in step with the group or run it describes. SetComm subscribes to the
 * store's events and runs, and SetOwner picks the owner and the competitor view whose rows are
 * counted. Notifications only request a repaint; paintEvent then looks the owner up afresh and
 * lets the model compose and draw the content. SetComm has to come before SetOwner, since without
 * a comm object no view is attached.
 */
#include "console/events/RegistrationHeaderCtrl.h"

#include "console/controls/RMCommImages.h"
#include "console/events/RegistrationHeaderModel.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/ZQtDC.h"

#include <QPaintEvent>

using Model = RegistrationHeaderModel;

CRegistrationHeaderCtrl::CRegistrationHeaderCtrl(QWidget* parent)
    : QWidget(parent), m_owner(Model::kNoOwner) {
    // The paint covers everything: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CRegistrationHeaderCtrl::~CRegistrationHeaderCtrl() {
    // Detaching comes first, while the panel is still whole, so that no notification reaches a
    // partly destroyed object. The calls are qualified because both observer bases have a
    // DetachFromAll.
    CEventsObserver::DetachFromAll();
    CRunsObserver::DetachFromAll();
    ReleaseView();
}

void CRegistrationHeaderCtrl::SetComm(CRMComm* comm) {
    m_comm = comm;
    if (CBaseDataCommInterface* store = comm != nullptr ? comm->GetDataStore() : nullptr) {
        CEventsObserver::Attach(store);
        CRunsObserver::Attach(store);
    }
}

void CRegistrationHeaderCtrl::SetOwner(uint32_t id, CVxView* ownerView) {
    // The view is tested too: after OnViewDestroyed cleared it, setting the same owner again must
    // fetch a new one. On this path a passed ownerView is not taken over.
    if (id == m_owner && m_view != nullptr) {
        // The same owner keeps its view rather than fetching its rows again.
        Repaint();
        return;
    }
    m_owner = id;
    // The old view is let go even when no new one follows, so the count becomes unknown instead of
    // staying the previous owner's.
    ReleaseView();
    if (m_comm != nullptr && id != Model::kNoOwner) {
        if (ownerView != nullptr) {
            // Watched, not opened: the view stays open while either control watches it.
            m_view = ownerView;
        } else {
            CParameters parameters;
            parameters.SetUInt("UniqueID", id);
            m_view = m_comm->GetView(Model::kCompetitorsView, false, parameters, 0);
        }
        AttachView(m_view);
    }
    Repaint();
}

void CRegistrationHeaderCtrl::ReleaseView() {
    DetachView(m_view);
    m_view = nullptr;
}

int64_t CRegistrationHeaderCtrl::GetCount() const {
    return m_view != nullptr ? static_cast<int64_t>(m_view->GetRowCount()) : Model::kUnknownCount;
}

void CRegistrationHeaderCtrl::Repaint() {
    ++m_repaintRequests;
    update();
}

void CRegistrationHeaderCtrl::OnEventsChanged(int32_t kind, CBaseEvent* event,
                                              int64_t /*requestNumber*/) {
    // Event and run notices are both compared with the one owner id, so changes of other groups or
    // runs cause no repaint.
    if (event != nullptr && Model::RepaintsFor(kind, event->GetId(), m_owner)) {
        Repaint();
    }
}

void CRegistrationHeaderCtrl::OnRunsChanged(int32_t kind, CBaseRun* run,
                                            int64_t /*requestNumber*/) {
    if (run != nullptr && Model::RepaintsFor(kind, run->GetId(), m_owner)) {
        Repaint();
    }
}

void CRegistrationHeaderCtrl::OnViewRowsChanged(int32_t /*kind*/, CVxView* /*view*/) {
    Repaint();
}

void CRegistrationHeaderCtrl::OnViewDestroyed(CVxView* view) {
    // Comparing pointers keeps a notice about another view from dropping the current one. The
    // pointer must be cleared here, as GetCount would otherwise read a destroyed view.
    if (view == m_view) {
        m_view = nullptr;
        Repaint();
    }
}

void CRegistrationHeaderCtrl::paintEvent(QPaintEvent* /*event*/) {
    ZQtDC dc(this);
    Model::Content content;
    // Stays null when there is no owner or it is no longer found; the panel is then painted
    // without content.
    const Model::Content* shown = nullptr;
    if (m_comm != nullptr && Model::IsRun(m_owner)) {
        if (CRun* run = m_comm->FindRun(m_owner)) {
            const CBaseEvent* group = run->GetEvent();
            // A run without a group gets an empty group name.
            content = Model::ForRun(group != nullptr ? group->GetEventName() : std::string(),
                                    run->GetRunName(), CRMCommImages::GetRunImageIndex(*run),
                                    run->GetDateTime(), run->GetType(), GetCount(),
                                    UsesTwelveHourClock());
            shown = &content;
        }
    } else if (m_comm != nullptr && Model::IsGroup(m_owner)) {
        if (const Cevent* group = m_comm->FindEvent(m_owner)) {
            content = Model::ForGroup(group->GetEventName(), group->GetDescription(), GetCount());
            shown = &content;
        }
    }
    Model::Paint(dc, {0, 0, width(), height()}, shown);
}
