/*
 * Keeps two lists for one opened record: the clients that get its changes, and the requests still
 * waiting for an answer, in order of arrival. Becoming a client and waiting are separate steps,
 * and leaving undoes both. A waiting request is stored as the sender's address, its request number
 * and its start time, so the message itself need not be kept.
 */
#include "server/results/RecordClients.h"

#include "core/kernel/BaseModule.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"

#include <algorithm>
#include <vector>

CRecordClients::CRecordClients(CBaseModule* module)
    : m_module(module), m_clients(std::make_unique<CClientList>(module)) {}

CRecordClients::~CRecordClients() = default;

bool CRecordClients::HasClients() const {
    return m_clients->CountClients() > 0;
}

size_t CRecordClients::CountClients() const {
    return m_clients->CountClients();
}

void CRecordClients::Add(const CMessage& request) {
    m_clients->AddClient(request);
}

bool CRecordClients::Remove(uint16_t module, uint32_t process, ComputerId computer) {
    std::erase_if(m_waiting, [&](const Waiting& waiting) {
        return waiting.module == module && waiting.process == process &&
               waiting.computer == computer;
    });
    // The result speaks of the client list alone; waiting requests of the address are gone by now
    // either way.
    return m_clients->RemoveClientAddress(module, process, computer);
}

void CRecordClients::SendToClients(const CMessage& message) {
    m_clients->SendToClients(message);
}

void CRecordClients::SendToClients(std::unique_ptr<CMessage> message) {
    m_clients->SendToClients(std::move(message));
}

void CRecordClients::Wait(const CMessage& request, uint32_t nowMs) {
    m_waiting.push_back({request.GetSourceModule(), request.GetSourceProcess(),
                         request.GetSourceComputer(), request.GetRequestTag(), nowMs});
}

bool CRecordClients::IsOverdue(uint32_t nowMs) const {
    // Requests are appended, so the front one is the oldest. The unsigned difference survives a
    // wrap of the clock: from 0xFFFFFF00 to 0x00000100 gives 512 ms. Exactly 30000 ms is not yet
    // overdue.
    return !m_waiting.empty() && nowMs - m_waiting.front().sinceMs > kLoadTimeoutMs;
}

void CRecordClients::AnswerWaiting(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
    std::vector<Waiting> waiting;
    // The list is emptied before the first answer, so a request that starts to wait meanwhile
    // lands in the new list and does not disturb this loop.
    waiting.swap(m_waiting);
    for (const Waiting& request : waiting) {
        auto answer =
            std::make_unique<CMessage>(id, request.module, request.process, request.computer);
        answer->SetRequestTag(request.requestNumber);
        write(*answer);
        m_module->KernelSendMessage(std::move(answer));
    }
}

void CRecordClients::SendCompetitors(uint16_t id, uint32_t ownerId,
                                     CCompetitorContainer* competitors, bool idsOnly,
                                     int64_t requestNumber) {
    if (competitors == nullptr || !HasClients())
        return;
    CObjectVector<CBaseCompetitor>& list =
        idsOnly ? competitors->GetRemoved() : competitors->GetChanged();
    // Collected first because the count precedes the entries; an empty list still sends a message
    // with count 0.
    std::vector<CBaseCompetitor*> records;
    for (CBaseCompetitor* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
        records.push_back(c);
    }
    CMessage message(id, 0, 0, 0);
    message.SetRequestTag(requestNumber);
    message.PutUInt32(ownerId).PutInt32(static_cast<int32_t>(records.size()));
    for (CBaseCompetitor* competitor : records) {
        if (idsOnly) {
            message.PutUInt32(competitor->GetId());
        } else {
            competitor->Serialize(message, false);
        }
    }
    SendToClients(message);
}
