#pragma once

#include "core/model/DMCommObserver.h"
#include "server/app/MessageContainer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CClientList;
class CDMComm;
class CMessage;

// The two-way manager's messages, one container per two-way decoder, and what the decoder
// manager reports about them: which two-way decoder is online (the last one to come online
// takes the consoles' new messages), the status of each message and the two-way passings,
// which go to every subscribed console.
//
// Threads: the two-way manager's message thread.
class CMailBox : public CDMCommObserver {
public:
    // The decoder type that carries two-way messages.
    static constexpr int32_t kTwoWayDecoderType = 23;
    static constexpr uint32_t kNoDecoder = 0xFFFFFFFF;

    // How many held messages one console may have added, unless set otherwise.
    static constexpr uint32_t kDefaultMessagesPerConsole = 1000;

    // Attaches to the client; neither it nor the client list is owned, and the client must
    // outlive the mail box. The sink takes the containers' log lines.
    CMailBox(CDMComm& comm, CClientList& clients, CMessageContainer::LogSink log = {});
    // Frees every container (sending nothing) and detaches from the client.
    ~CMailBox() override;

    // A console's add (0x2100), withdrawal (0x2102) or deletion by target and tag (0x2103).
    // False when the message is malformed (nothing is changed then). An add beyond the
    // console's share is refused: `answer` becomes the message back to it, rejected.
    bool HandleMessage(CMessage& message, std::unique_ptr<CMessage>& answer);
    void SetMessagesPerConsole(uint32_t limit) { m_messagesPerConsole = limit; }
    // Every container asks for the withdrawal of its expired messages.
    void OnTimer();
    void ExpireMessages(int64_t nowUs);

    // CDMCommObserver
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderChanged(CDMDecoder* decoder) override;
    void OnTwoWayPassings(const std::vector<CBase2WayPassing>& passings) override;
    void OnTwoWayMessageStatus(CDM2WayMessage* message) override;

    CMessageContainer* GetCurrentContainer() const { return m_current; }
    CMessageContainer* FindContainer(uint32_t decoderId) const;
    size_t GetContainerCount() const { return m_containers.size(); }

private:
    bool AddMessage(CMessage& message, std::unique_ptr<CMessage>& answer);
    size_t CountMessagesOf(const CWM2WayMessage::Sender& sender) const;
    bool WithdrawMessage(CMessage& message);
    bool DeleteMessages(CMessage& message);
    CMessageContainer& GetOrCreateContainer(uint32_t decoderId);

    CDMComm& m_comm;
    CClientList& m_clients;
    CMessageContainer::LogSink m_log;
    uint32_t m_messagesPerConsole = kDefaultMessagesPerConsole;
    std::map<uint32_t, std::unique_ptr<CMessageContainer>> m_containers;
    // One of the containers, or null: the one that takes new messages from the consoles.
    CMessageContainer* m_current = nullptr;
};
