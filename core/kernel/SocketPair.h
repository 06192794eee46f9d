#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LinkFailure.h"
#include "core/kernel/LinkHandshake.h"
#include "core/kernel/LinkSettings.h"
#include "core/kernel/PeerDescription.h"
#include "core/kernel/ZelMessageQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLinkDelivery;
class CLogItem;
class CVxBuffer;

// One TCP connection between the kernels of two processes. Every message posted to the pair is
// sent to the peer as one frame; every frame received is handed to the own kernel thread,
// marked as coming from a link, or, with a delivery (PeerDescription), straight to the own
// module it is for. A message goes straight only once the kernel has handled everything the
// link handed it before (the link's coming up first): a module's message never overtakes the
// kernel's news of its sender (the peer's description, a module's start or stop). The pair reports
// its state changes to the kernel thread as notifications that carry its link id (unique within the
// process; the kernel keeps its links by it) and writes its log lines there as log items.
//
// Threads: a connect thread (outgoing connections, until the handshake is done), a send thread
// that writes the queued messages and a receive thread that reads frames, answers and sends
// keep-alives and gives the link up after the configured silence. The kernel thread creates the
// pair and calls Attach, Connect, Close and the destructor; any thread may post to it.
class CSocketPair : public CZelMessageQueue {
public:
    // Ids of the link's own messages.
    static constexpr uint16_t kKeepAliveId = KernelMessageId::kKeepAlive;
    // Notifications to the own kernel thread.
    static constexpr uint16_t kLinkUpId = KernelMessageId::kLinkUp;
    static constexpr uint16_t kLinkClosedId = KernelMessageId::kLinkDown;
    static constexpr uint16_t kLinkFailedId = KernelMessageId::kCloseConnection;
    static constexpr uint16_t kConnectedId = KernelMessageId::kLinkOpened;
    static constexpr uint16_t kConnectFailedId = KernelMessageId::kLinkFailed;
    static constexpr uint16_t kLogItemId = KernelMessageId::kLogItem;
    static constexpr uint16_t kLinkMarkId = KernelMessageId::kLinkMark;

    CSocketPair(PeerDescription peer, const LinkSettings& settings);
    // Joins every thread of the pair; a pair whose link is up is closed first (without
    // notification).
    ~CSocketPair() override;

    // Queues the message for the peer. A peer that does not read what was sent to it cannot
    // make the process hold more than the limit of bytes queued to one link: the message that
    // would pass it is deleted and the link taken down as a slow reader.
    void PostMessage(std::unique_ptr<CMessage> message) override;
    void PostMessages(CMessageList& messages) override;

    // Takes a connected socket whose handshake the listener has exchanged, and brings the link
    // up. When the pair already has a socket or a connection under way, the given socket is
    // closed and the result is false.
    bool Attach(CFileHandle socket);
    // Starts connecting to the peer address on the port; the outcome arrives as notifications
    // (0x1009 and 0x1003, or 0x100A). False when the pair already has a socket or a connection
    // under way.
    bool Connect(uint16_t port);
    // Closes the link and waits for all of its threads; with notify set, 0x1005 follows. A
    // second call does nothing. Never called from the pair's own threads.
    void Close(bool notify);

    uint32_t GetLinkId() const { return m_linkId; }
    // Kernel thread: it handled the link's coming up (0x1003), or the mark the link put behind
    // messages it handed over (kLinkMark).
    void ReleaseKernelMark() { m_kernelMarks.fetch_sub(1, std::memory_order_release); }
    // The peer as the handshake described it. Any thread.
    PeerIdentity GetPeer() const;
    uint32_t GetPeerPackageWord() const;
    // Why the connection could not be opened, once the failure was notified (0x100A).
    LinkFailure GetFailure() const;
    bool IsConnected() const { return m_connected.load(std::memory_order_acquire); }

    // Diagnosis counters. Any thread.
    int GetMessagesSent() const { return m_messagesSent.load(); }
    int GetSendFailures() const { return m_sendFailures.load(); }
    int GetMessagesReceived() const { return m_messagesReceived.load(); }
    int GetReceiveFailures() const { return m_receiveFailures.load(); }

private:
    enum class ReadResult { kDone, kEnded };

    void ConnectThread();
    // Connects and exchanges the greetings; kNone when the link may come up.
    LinkFailure OpenLink(int fd, LinkHandshake::Bytes& answer);
    void SendThread();
    void ReceiveThread();
    // Starts the send and the receive thread on the stored socket.
    void StartTraffic();

    // Sends the frames of the messages, as few system calls as the socket allows, and deletes
    // them.
    void SendFrames(MessageList& batch);
    // Writes all bytes of the pieces; the failure word, or null on success. `done` counts the
    // bytes written.
    const char* WriteAll(std::vector<struct iovec>& pieces, size_t& done);
    void FailFrames(int count, const char* word);

    // A received message to its module, or into the run for the kernel followed by a mark.
    void HandOver(std::unique_ptr<CMessage> message, MessageList& run);
    std::unique_ptr<CMessage> ReadFrame();
    // Whether the next frame lies in the receive buffer whole, so that reading it cannot wait.
    bool HasWholeFrameBuffered() const;
    ReadResult ReadExact(uint8_t* data, size_t size);
    // Counts a frame that cannot be read and takes the link down.
    void FailFrame();
    // Takes bytes of the process's receive memory for a payload's room; false, with the link
    // taken down and logged, when the limit refuses them.
    bool TakeReceiveRoom(uint32_t bytes);
    // Whether `bytes` more may be queued for sending; when not, the link is taken down as a
    // slow reader.
    bool AdmitQueued(size_t bytes);
    // Whether the peer has sent no whole frame for as long as the link may stay silent.
    bool SilentTooLong() const;
    // Takes the link down for silence.
    void GiveUpSilentLink();
    // One tick without data: keep-alive requests and the silence limit.
    void SilentTick();
    std::unique_ptr<CMessage> MakeKeepAlive(bool request) const;

    void Notify(uint16_t id);
    void NotifyReceiveEnded();
    // The notification record: link id, peer package word, product number, process kind, host
    // name, computer id, address, process id.
    void WriteNotification(CVxBuffer& buffer) const;
    // A log line about the peer, unless the process has written its share of them lately.
    void WriteLog(const char* category, const std::string& text, uint8_t priority);
    void PostLogItem(CLogItem item);

    const uint32_t m_linkId;
    const LinkSettings m_settings;
    CZelMessageQueue* const m_kernel;
    const std::shared_ptr<CLinkDelivery> m_delivery;
    // The coming up and the marks the kernel has not handled yet.
    std::atomic<int> m_kernelMarks{1};

    // Flags that move one way only after start-up: connected 1 -> 0, closing 0 -> 1.
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closing{false};

    mutable std::mutex m_peerMutex;
    PeerIdentity m_peer;             // guarded by m_peerMutex
    uint32_t m_peerPackageWord = 0;  // guarded by m_peerMutex
    // What the connect thread found; a pair that never tried counts as not reached.
    LinkFailure m_failure = LinkFailure::kUnreachable;  // guarded by m_peerMutex

    uint16_t m_port = 0;  // kernel thread; read by the connect thread it starts
    // Set by Attach or the connect thread before the traffic threads start, released after
    // they have ended.
    CFileHandle m_socket;
    // The descriptor number for log lines, readable while the socket changes hands.
    std::atomic<int> m_socketNumber{CFileHandle::kInvalid};

    // The connect thread starts the traffic threads; the kernel thread joins it before it
    // touches them.
    std::thread m_connectThread;
    std::thread m_sendThread;
    std::thread m_receiveThread;

    // Send thread only: the bytes and pieces of one write, and where each frame ends in it.
    std::vector<uint8_t> m_sendStage;
    std::vector<struct iovec> m_sendPieces;
    std::vector<size_t> m_frameEnds;

    // Bytes of the frames queued and not yet taken by the send thread.
    std::atomic<int64_t> m_queuedBytes{0};
    std::atomic<bool> m_slowReader{false};

    // Receive thread only. The silence is counted from the last whole frame: bytes that never
    // make a frame do not keep the link alive.
    int m_silentTicks = 0;
    std::chrono::steady_clock::time_point m_lastFrame;
    std::vector<uint8_t> m_received;
    size_t m_receivedBegin = 0;
    size_t m_receivedEnd = 0;

    std::atomic<int> m_messagesSent{0};
    std::atomic<int> m_sendFailures{0};
    std::atomic<int> m_messagesReceived{0};
    std::atomic<int> m_receiveFailures{0};
};
