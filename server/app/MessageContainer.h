#pragma once

#include "server/app/WMTwoWayMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CClientList;
class CDM2WayMessage;
class CDMComm;

// The two-way messages of one two-way decoder: it numbers the messages that consoles add, holds
// them until the decoder side reports them rejected, deleted or sent, tells every subscribed
// console of each new message and each status change, and asks the decoder manager (through
// the two-way manager's own client of it) to send, withdraw or clear messages. Numbers keep
// rising for the decoder's whole life in the server, across going offline and back.
//
// Threads: the two-way manager's message thread.
class CMessageContainer {
public:
    using LogSink = std::function<void(const std::string&)>;

    // Neither the client list nor the decoder-manager client is owned; both outlive it. The
    // sink takes the container's log lines.
    CMessageContainer(CClientList& clients, CDMComm& comm, uint32_t decoderId, LogSink log = {});
    // Frees the held messages and sends nothing.
    ~CMessageContainer();
    CMessageContainer(const CMessageContainer&) = delete;
    CMessageContainer& operator=(const CMessageContainer&) = delete;

    // Numbers the message, holds it, announces it and passes it to the decoder side.
    void Add(std::unique_ptr<CWM2WayMessage> message);

    // Status notices of the decoder side; a number that is not held is ignored (but for
    // OnReceived, which reports a new message).
    void OnAccepted(const CDM2WayMessage& notice);
    void OnRejected(const CDM2WayMessage& notice);
    void OnDeleted(const CDM2WayMessage& notice);
    void OnSent(const CDM2WayMessage& notice);
    void OnReceived(const CDM2WayMessage& notice);

    // Asks the decoder side to delete the held message; it stays held until that is reported.
    void Withdraw(uint32_t number);
    // Withdraw for every held message of the target and tag, in number order.
    void WithdrawMatching(uint32_t target, uint32_t tag);
    // Asks the decoder side to delete every held message that expired by now, each once and
    // then again only after its back-off step, through this container's decoder, which sent it.
    // A withdrawal that cannot reach the decoder manager is logged once and not repeated.
    void ExpireMessages(int64_t nowUs);
    // How many held messages the console added.
    size_t CountMessagesOf(const CWM2WayMessage::Sender& sender) const;

    // Activation clears the decoder side's messages; deactivation tells the consoles that
    // every held message is dropped and frees them.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }

    uint32_t GetDecoderId() const { return m_decoderId; }
    uint32_t GetNextNumber() const { return m_nextNumber; }
    size_t GetMessageCount() const { return m_messages.size(); }
    // The held message of that number, or null.
    const CWM2WayMessage* FindMessage(uint32_t number) const;

private:
    // A message with the id, the number of records and each record, to every client.
    void Broadcast(uint16_t id, const std::vector<const C2WayMessage*>& messages);
    void BroadcastOne(uint16_t id, const C2WayMessage& message);
    // One request to the decoder side with the message's fields, the status and the decoder,
    // committed at once.
    void Request(const CDM2WayMessage& fields, uint16_t status, uint32_t decoder);
    void RequestClear();
    // The held message's new status and time, announced; with remove set it then leaves.
    void ApplyStatus(const CDM2WayMessage& notice, uint16_t status, bool remove);
    int64_t MakeId(uint32_t number) const;

    CClientList& m_clients;
    CDMComm& m_comm;
    uint32_t m_decoderId;
    LogSink m_log;
    uint32_t m_nextNumber = 1;
    bool m_active = false;
    std::map<uint32_t, std::unique_ptr<CWM2WayMessage>> m_messages;
};
