/*
 * Keeps the messages of one decoder in step on two sides: the consoles, told through Broadcast,
 * and the decoder manager, asked through Request. Add and the withdrawals only send requests; the
 * outcome comes back later as a notice, and ApplyStatus alone changes or removes a single held
 * message. SetActive(false) drops them all at once. Added and received messages draw their numbers
 * from the same counter, which is never reset, so a late notice cannot hit a newer message by its
 * number.
 */
#include "server/app/MessageContainer.h"

#include "core/comm/DMComm.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"

using namespace TwoWayMessageIds;

CMessageContainer::CMessageContainer(CClientList& clients, CDMComm& comm, uint32_t decoderId,
                                     LogSink log)
    : m_clients(clients), m_comm(comm), m_decoderId(decoderId), m_log(std::move(log)) {}

CMessageContainer::~CMessageContainer() = default;

// Decoder in the upper 32 bits, number in the lower: decoder 5 and number 3 give 5 * 4294967296 +
// 3 = 21474836483. The decoder must be widened before the shift, as shifting a 32-bit value by 32
// is undefined.
int64_t CMessageContainer::MakeId(uint32_t number) const {
    return static_cast<int64_t>((static_cast<uint64_t>(m_decoderId) << 32) | number);
}

const CWM2WayMessage* CMessageContainer::FindMessage(uint32_t number) const {
    const auto it = m_messages.find(number);
    return it != m_messages.end() ? it->second.get() : nullptr;
}

void CMessageContainer::Broadcast(uint16_t id, const std::vector<const C2WayMessage*>& messages) {
    CMessage message(id, 0, 0, 0);
    message.PutUInt32(static_cast<uint32_t>(messages.size()));
    for (const C2WayMessage* held : messages) {
        held->Write(message);
    }
    m_clients.SendToClients(message);
}

void CMessageContainer::BroadcastOne(uint16_t id, const C2WayMessage& message) {
    Broadcast(id, {&message});
}

void CMessageContainer::Request(const CDM2WayMessage& fields, uint16_t status, uint32_t decoder) {
    CDM2WayMessage* request = m_comm.New2WayMessage();
    *request = fields;
    // Set after the copy, which would overwrite both. The copy takes only the CDM2WayMessage part,
    // so what the derived classes add, such as the sender, is not passed on.
    request->SetStatus(status);
    request->SetDecoder(decoder);
    m_comm.CommitChanges();
}

// Number 0 marks no held message, since numbering starts at 1.
void CMessageContainer::RequestClear() {
    CDM2WayMessage clear;
    clear.SetNumber(0);
    clear.SetTarget(0);
    Request(clear, C2WayMessage::kDeleted, m_decoderId);
}

void CMessageContainer::Add(std::unique_ptr<CWM2WayMessage> message) {
    const uint32_t number = m_nextNumber++;
    message->SetNumber(number);
    message->SetId(MakeId(number));
    // Taken before the move: the object stays where it is, but `message` is empty afterwards.
    CWM2WayMessage& held = *message;
    m_messages[number] = std::move(message);
    // Announced before the request is committed, so the consoles know the number before any notice
    // can quote it.
    BroadcastOne(TWOWAY_AddMessage, held);
    Request(held, C2WayMessage::kAdded, m_decoderId);
}

void CMessageContainer::ApplyStatus(const CDM2WayMessage& notice, uint16_t status, bool remove) {
    const auto it = m_messages.find(notice.GetNumber());
    if (it == m_messages.end()) {
        return;
    }
    CWM2WayMessage& held = *it->second;
    held.SetStatus(status);
    held.SetStatusTime(notice.GetStatusTime());
    held.ResetWithdrawal();
    // Must come before the erase, which frees the message that `held` refers to.
    BroadcastOne(TWOWAY_MessageList, held);
    if (remove) {
        m_messages.erase(it);
    }
}

// The one notice that leaves the message held: an accepted message can still be sent, rejected or
// withdrawn. The three below are final and remove it.
void CMessageContainer::OnAccepted(const CDM2WayMessage& notice) {
    ApplyStatus(notice, C2WayMessage::kAccepted, false);
}

void CMessageContainer::OnRejected(const CDM2WayMessage& notice) {
    ApplyStatus(notice, C2WayMessage::kRejected, true);
}

void CMessageContainer::OnDeleted(const CDM2WayMessage& notice) {
    ApplyStatus(notice, C2WayMessage::kDeleted, true);
}

void CMessageContainer::OnSent(const CDM2WayMessage& notice) {
    ApplyStatus(notice, C2WayMessage::kSent, true);
}

void CMessageContainer::OnReceived(const CDM2WayMessage& notice) {
    C2WayMessage received;
    // Only the shared base part is copied; the tag is cleared and the number and id are made here.
    // The message is announced but not held, so it never expires or counts against a console.
    // After adds numbered 1 and 2 it becomes 3, and the next add 4.
    static_cast<CDM2WayMessage&>(received) = notice;
    received.SetTag(0);
    const uint32_t number = m_nextNumber++;
    received.SetNumber(number);
    received.SetId(MakeId(number));
    BroadcastOne(TWOWAY_AddMessage, received);
}

void CMessageContainer::Withdraw(uint32_t number) {
    if (const CWM2WayMessage* held = FindMessage(number)) {
        // The request carries the fields of the held message, not those the console sent.
        Request(*held, C2WayMessage::kDeleted, m_decoderId);
    }
}

void CMessageContainer::WithdrawMatching(uint32_t target, uint32_t tag) {
    std::vector<uint32_t> numbers;
    for (const auto& [number, held] : m_messages) {
        if (held->GetTarget() == target && held->GetTag() == tag) {
            numbers.push_back(number);
        }
    }
    // Withdraw looks each number up again, so one no longer held by then is skipped.
    for (uint32_t number : numbers) {
        Withdraw(number);
    }
}

void CMessageContainer::ExpireMessages(int64_t nowUs) {
    for (auto& [number, held] : m_messages) {
        if (!held->IsExpiredAt(nowUs) || !held->IsWithdrawalDue(nowUs)) {
            continue;
        }
        // The decoder a console names may not be the one that took the message: a withdrawal
        // sent there would never be answered.
        if (m_comm.IsConnected()) {
            Request(*held, C2WayMessage::kDeleted, m_decoderId);
            // Notes the time from which the back-off is measured; without it, each timer call
            // would ask again. The message stays held until the notice comes.
            held->NoteWithdrawalRequested(nowUs);
            continue;
        }
        held->AbandonWithdrawal();
        if (m_log) {
            m_log("Two-way message " + std::to_string(number) + " of decoder " +
                  std::to_string(m_decoderId) +
                  " expired, but its withdrawal cannot reach the decoder manager");
        }
    }
}

size_t CMessageContainer::CountMessagesOf(const CWM2WayMessage::Sender& sender) const {
    size_t count = 0;
    for (const auto& [number, held] : m_messages) {
        count += held->GetSender() == sender ? 1 : 0;
    }
    return count;
}

void CMessageContainer::SetActive(bool active) {
    // The mail box calls this on every report of an online decoder. Without this return, each
    // repeat would clear the decoder side while messages are still waiting there.
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (active) {
        RequestClear();
        return;
    }
    std::vector<const C2WayMessage*> dropped;
    dropped.reserve(m_messages.size());
    for (const auto& [number, held] : m_messages) {
        dropped.push_back(held.get());
    }
    // The list holds bare pointers into m_messages, so it has to be sent before the clear. With
    // nothing held, a message with the count 0 still goes out.
    Broadcast(TWOWAY_ModifyMessage, dropped);
    m_messages.clear();
}
