/*
 * Relays changes of an event record to the result manager's clients and keeps the consoles'
 * competitor list in step with the data manager. Record changes go to the host as a broadcast;
 * opening, closing and waiting are left to m_opening, which calls back here to update the
 * subscription and to write the answer. The first addition that finds competitors present marks
 * the list loaded, and later changes go as messages to the consoles.
 */
#include "server/results/RMEvent.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/results/RecordClients.h"
#include "server/results/ResultModelHost.h"

#include <string>

// The cast gives null for a module that is no CResultModelHost, and SendEvent then does nothing.
// Both callbacks hold this, so the event must stay at its address while m_opening exists.
CRMEvent::CRMEvent(CBaseModule* module, CBaseDataCommInterface* data)
    : Cevent(module, data),
      m_module(module),
      m_host(dynamic_cast<CResultModelHost*>(module)),
      m_opening(
          module, DM_OpenEvent, [this] { UpdateSubscription(); },
          [this](CVxBuffer& buffer) { WriteOpenAnswer(buffer); }) {}

CRMEvent::~CRMEvent() = default;

void CRMEvent::SendEvent(uint16_t id, int64_t requestNumber) {
    if (m_host == nullptr)
        return;
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    WriteVxObject(message, *this);
    m_host->Broadcast(message, false);
}

void CRMEvent::OnEventRead(int64_t requestNumber) {
    SendEvent(DM_AddEvent, requestNumber);
}

void CRMEvent::OnModified(int64_t requestNumber) {
    SendEvent(DM_ModifyEvent, requestNumber);
}

bool CRMEvent::HasListUsers() const {
    return m_opening.HasListUsers();
}

void CRMEvent::UpdateSubscription() {
    Cevent::UpdateSubscription();
    // Tested after the base call, to see the list as that call left it. A list that is gone must
    // not stay marked as loaded, or the next OnCompetitorsAdded would be taken for a change
    // instead of the answer to an opening.
    if (GetCompetitors() == nullptr)
        m_opening.SetUnloaded();
}

size_t CRMEvent::CountClients() const {
    return m_opening.CountClients();
}

void CRMEvent::WriteOpenAnswer(CVxBuffer& buffer) {
    buffer.PutUInt32(GetId());
    if (m_opening.IsLoaded()) {
        WriteCompetitors(buffer);
    } else {
        // A zero count keeps the layout of the answer the same when the list never came.
        buffer.PutInt32(0);
    }
}

std::unique_ptr<CMessage> CRMEvent::Open(const CMessage& request, uint32_t nowMs) {
    return m_opening.Open(request, nowMs);
}

void CRMEvent::Close(uint16_t module, uint32_t process, ComputerId computer) {
    m_opening.Close(module, process, computer);
}

void CRMEvent::CheckLoadTimeout(uint32_t nowMs) {
    if (!m_opening.IsOverdue(nowMs))
        return;
    if (m_module != nullptr) {
        m_module->WriteLog("resultmanager",
                           "The data manager did not send the competitors of event " +
                               std::to_string(GetId()) +
                               " in time; the consoles get an empty list and the next opening "
                               "asks again.",
                           10, 0);
    }
    m_opening.GiveUp();
}

void CRMEvent::OnCompetitorsAdded(int64_t requestNumber) {
    if (!m_opening.IsLoaded() && GetCompetitors() != nullptr) {
        // The data manager's answer to the opening: the list is there.
        m_opening.SetLoaded();
        // No DM_AddCompetitor follows here, since the answer to the opening already carries the
        // whole list.
        return;
    }
    if (CRecordClients* clients = m_opening.GetClients())
        clients->SendCompetitors(DM_AddCompetitor, GetId(), GetCompetitors(), false,
                                   requestNumber);
}

void CRMEvent::OnCompetitorsModified(int64_t requestNumber) {
    if (CRecordClients* clients = m_opening.GetClients())
        clients->SendCompetitors(DM_ModifyCompetitor, GetId(), GetCompetitors(), false,
                                   requestNumber);
}

void CRMEvent::OnCompetitorsRemoved(int64_t requestNumber) {
    if (CRecordClients* clients = m_opening.GetClients())
        clients->SendCompetitors(DM_DeleteCompetitor, GetId(), GetCompetitors(), true,
                                   requestNumber);
}
