/*
 * Ties a view's observer count to its subscription at the result manager: the base class keeps the
 * observers, and the count after each change decides whether a message goes out through the
 * bridge. Both messages share one payload and differ only in their id.
 */
#include "core/comm/RMView.h"

#include "core/comm/RMData.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"

CRMView::CRMView(const std::string& name, int32_t id, bool isPrivate, const CParameters& parameters,
                 int32_t grouping, CRMData* bridge)
    : CVxView(name, id, isPrivate, parameters, grouping), m_bridge(bridge) {}

CRMView::~CRMView() = default;

bool CRMView::AttachObserver(CVxViewObserver* observer) {
    const bool added = CVxView::AttachObserver(observer);
    // Counted after the base has taken the observer in, so the first one gives 1 and later ones
    // send nothing.
    if (GetObserverCount() == 1) {
        SendSubscription(RM_ViewSubscribe);
    }
    return added;
}

void CRMView::DetachObserver(CVxViewObserver* observer) {
    CVxView::DetachObserver(observer);
    if (GetObserverCount() == 0) {
        SendSubscription(RM_ViewRelease);
    }
}

void CRMView::WriteSubscription(CMessage& message) {
    message.PutString(GetName());
    message.PutInt32(GetId());
    CParameters parameters = GetParameters();
    parameters.Serialize(message, false);
}

void CRMView::SendSubscription(uint16_t id) {
    // Without a bridge or a message nothing is sent and no caller is told; the change to the
    // observer list stands.
    if (m_bridge == nullptr) {
        return;
    }
    std::unique_ptr<CMessage> message = m_bridge->NewMessage(id);
    if (message == nullptr) {
        return;
    }
    WriteSubscription(*message);
    m_bridge->Send(std::move(message));
}
