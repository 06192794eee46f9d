/*
 * Leads a record from its first open request to its last close. The client list exists only while
 * some console has the record open, and each change between none and some is followed by the
 * owner's subscription callback, for which HasListUsers gives the current need. Requests that come
 * before the lists wait until SetLoaded or GiveUp answers them.
 */
#include "server/results/RecordOpening.h"

#include "core/kernel/Message.h"
#include "server/results/RecordClients.h"

#include <utility>

CRecordOpening::CRecordOpening(CBaseModule* module, uint16_t openId,
                               std::function<void()> updateSubscription,
                               std::function<void(CVxBuffer&)> writeAnswer)
    : m_module(module),
      m_openId(openId),
      m_updateSubscription(std::move(updateSubscription)),
      m_writeAnswer(std::move(writeAnswer)) {}

CRecordOpening::~CRecordOpening() = default;

std::unique_ptr<CMessage> CRecordOpening::Open(const CMessage& request, uint32_t nowMs) {
    if (!m_clients)
        m_clients = std::make_unique<CRecordClients>(m_module);
    m_clients->Add(request);
    // Called after Add, so that HasListUsers already counts this console, and before m_loaded is
    // read, so that lists loaded during the call are answered at once.
    m_updateSubscription();
    if (!m_loaded) {
        m_clients->Wait(request, nowMs);
        return nullptr;
    }
    auto answer = std::make_unique<CMessage>(m_openId, request);
    m_writeAnswer(*answer);
    return answer;
}

void CRecordOpening::Close(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_clients || !m_clients->Remove(module, process, computer))
        return;
    if (!m_clients->HasClients()) {
        // Destroyed before the callback, so that HasListUsers is false when the owner asks.
        m_clients.reset();
        m_updateSubscription();
    }
}

bool CRecordOpening::IsOverdue(uint32_t nowMs) const {
    return m_clients && m_clients->IsOverdue(nowMs);
}

void CRecordOpening::GiveUp() {
    if (m_clients)
        m_clients->AnswerWaiting(m_openId, m_writeAnswer);
    // The consoles stay clients; the flag hides them from HasListUsers just for the length of the
    // callback.
    m_givingUp = true;
    m_updateSubscription();
    m_givingUp = false;
}

bool CRecordOpening::HasListUsers() const {
    return !m_givingUp && m_clients != nullptr && m_clients->HasClients();
}

void CRecordOpening::SetLoaded() {
    m_loaded = true;
    if (m_clients)
        m_clients->AnswerWaiting(m_openId, m_writeAnswer);
}

size_t CRecordOpening::CountClients() const {
    return m_clients ? m_clients->CountClients() : 0;
}
