/*
 * Routes two-way traffic between the consoles and the message containers. HandleMessage takes the
 * consoles' requests: adds and withdrawals go to m_current only, deletions to every container. The
 * observer methods bring the other direction: decoder changes choose m_current, and a status
 * notice goes to the container of the decoder it names. Containers stay in the map until the
 * destructor, so m_current remains valid and a decoder that returns finds its old container. While
 * no two-way decoder is online, adds and withdrawals are dropped without an error.
 */
#include "server/app/MailBox.h"

#include "core/comm/DMComm.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/DMDecoder.h"

using namespace TwoWayMessageIds;

CMailBox::CMailBox(CDMComm& comm, CClientList& clients, CMessageContainer::LogSink log)
    : m_comm(comm), m_clients(clients), m_log(std::move(log)) {
    AttachComm(&m_comm);
}

CMailBox::~CMailBox() {
    m_current = nullptr;
    m_containers.clear();
    DetachComm(&m_comm);
}

CMessageContainer* CMailBox::FindContainer(uint32_t decoderId) const {
    const auto it = m_containers.find(decoderId);
    return it != m_containers.end() ? it->second.get() : nullptr;
}

CMessageContainer& CMailBox::GetOrCreateContainer(uint32_t decoderId) {
    // The index operator inserts an empty slot for a new decoder, which is filled at once; other
    // methods use the map's pointers without a null test.
    std::unique_ptr<CMessageContainer>& slot = m_containers[decoderId];
    if (!slot) {
        slot = std::make_unique<CMessageContainer>(m_clients, m_comm, decoderId, m_log);
    }
    return *slot;
}

bool CMailBox::HandleMessage(CMessage& message, std::unique_ptr<CMessage>& answer) {
    message.Rewind();
    switch (message.GetId()) {
        case TWOWAY_AddMessage:
            return AddMessage(message, answer);
        case TWOWAY_ModifyMessage:
            return WithdrawMessage(message);
        case TWOWAY_DeleteMessage:
            return DeleteMessages(message);
        // Other ids are not an error: they change nothing and count as handled.
        default:
            return true;
    }
}

bool CMailBox::AddMessage(CMessage& message, std::unique_ptr<CMessage>& answer) {
    // Read only to get past it to the record; the container gives the message its own id.
    int64_t ignoredId = 0;
    message.GetInt64(ignoredId);
    auto added = std::make_unique<CWM2WayMessage>();
    added->Read(message);
    if (message.Failed()) {
        return false;
    }
    // The decoder named by the console only has to differ from kNoDecoder; it does not choose the
    // container, m_current does. True with an empty answer means the add was well formed, not that
    // it was taken.
    if (added->GetDecoder() == kNoDecoder || m_current == nullptr || !m_current->IsActive()) {
        return true;
    }
    const CWM2WayMessage::Sender sender{message.GetSourceModule(), message.GetSourceProcess(),
                                        message.GetSourceComputer()};
    // The count covers all containers, so the share is per console and not per decoder. With a
    // limit of 1000, a console holding 999 may add one more, and the next add is refused.
    if (CountMessagesOf(sender) >= m_messagesPerConsole) {
        // Held messages wait for their decoder's answer: a console that never lets them go
        // would otherwise grow the server without end.
        added->SetStatus(C2WayMessage::kRejected);
        // The refused message never enters a container. It goes back as a list of one record,
        // under the same id that announces status changes of held messages.
        answer = std::make_unique<CMessage>(TWOWAY_MessageList, message);
        answer->PutUInt32(1);
        added->Write(*answer);
        return true;
    }
    added->SetSender(sender);
    m_current->Add(std::move(added));
    return true;
}

size_t CMailBox::CountMessagesOf(const CWM2WayMessage::Sender& sender) const {
    size_t count = 0;
    for (const auto& [decoderId, container] : m_containers) {
        count += container->CountMessagesOf(sender);
    }
    return count;
}

bool CMailBox::WithdrawMessage(CMessage& message) {
    int64_t ignoredId = 0;
    message.GetInt64(ignoredId);
    CWM2WayMessage record;
    record.Read(message);
    if (message.Failed()) {
        return false;
    }
    // Only the record's number is used. The message stays held until the decoder side reports it
    // deleted.
    if (record.GetDecoder() != kNoDecoder && m_current != nullptr && m_current->IsActive()) {
        m_current->Withdraw(record.GetNumber());
    }
    return true;
}

bool CMailBox::DeleteMessages(CMessage& message) {
    uint32_t target = 0;
    uint32_t tag = 0;
    message.GetUInt32(target).GetUInt32(tag);
    if (message.Failed()) {
        return false;
    }
    for (auto& [decoderId, container] : m_containers) {
        container->WithdrawMatching(target, tag);
    }
    return true;
}

void CMailBox::OnTimer() {
    ExpireMessages(GetCurrentTimeUs());
}

void CMailBox::ExpireMessages(int64_t nowUs) {
    for (auto& [decoderId, container] : m_containers) {
        container->ExpireMessages(nowUs);
    }
}

// With two online two-way decoders listed as 5 and then 9, both containers become active and 9
// takes the new messages, because each call moves m_current.
void CMailBox::OnDecodersRefreshed() {
    // A two-way decoder that was online before this manager reached the decoder manager comes
    // only with the whole list; it counts as if it had just been reported.
    for (CDMDecoder* decoder = m_comm.GetFirstDecoder(); decoder != nullptr;
         decoder = m_comm.GetNextDecoder()) {
        OnDecoderChanged(decoder);
    }
}

void CMailBox::OnDecoderAdded(CDMDecoder* decoder) {
    OnDecoderChanged(decoder);
}

void CMailBox::OnDecoderChanged(CDMDecoder* decoder) {
    if (decoder == nullptr || decoder->GetType() != kTwoWayDecoderType) {
        return;
    }
    const uint32_t decoderId = decoder->GetId();
    // Any state but 0 counts as online. A repeated report for a decoder that is already active
    // leaves its messages alone, but still makes it the current one.
    if (decoder->GetConnectionState() != 0) {
        CMessageContainer& container = GetOrCreateContainer(decoderId);
        container.SetActive(true);
        m_current = &container;
        return;
    }
    // Only looked up, so a decoder first seen offline gets no container. When the current one goes
    // offline no other active container takes its place; adds are dropped until some two-way
    // decoder is reported online again.
    if (CMessageContainer* container = FindContainer(decoderId)) {
        container->SetActive(false);
        if (container == m_current) {
            m_current = nullptr;
        }
    }
}

void CMailBox::OnTwoWayPassings(const std::vector<CBase2WayPassing>& passings) {
    CMessage message(TWOWAY_MessageStatus, 0, 0, 0);
    message.PutUInt32(static_cast<uint32_t>(passings.size()));
    for (const CBase2WayPassing& passing : passings) {
        // The passings arrive as const and are shared with the caller, so Serialize works on a
        // copy. An empty list still sends a message, with the count 0.
        CBase2WayPassing copy(passing);
        copy.Serialize(message, false);
    }
    m_clients.SendToClients(message);
}

void CMailBox::OnTwoWayMessageStatus(CDM2WayMessage* notice) {
    if (notice == nullptr) {
        return;
    }
    // Created on demand, since a received message may come from a decoder not yet seen here. Such
    // a container stays inactive until OnDecoderChanged reports the decoder online. The notice's
    // own status picks the handler; other states are ignored.
    CMessageContainer& container = GetOrCreateContainer(notice->GetDecoder());
    switch (notice->GetStatus()) {
        case C2WayMessage::kAccepted:
            container.OnAccepted(*notice);
            break;
        case C2WayMessage::kRejected:
            container.OnRejected(*notice);
            break;
        case C2WayMessage::kDeleted:
            container.OnDeleted(*notice);
            break;
        case C2WayMessage::kSent:
            container.OnSent(*notice);
            break;
        case C2WayMessage::kReceived:
            container.OnReceived(*notice);
            break;
        default:
            break;
    }
}
