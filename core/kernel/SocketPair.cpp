#include "core/kernel/SocketPair.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/Clock.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/LinkDelivery.h"
#include "core/kernel/LinkFrame.h"
#include "core/kernel/LinkFrameMessage.h"
#include "core/kernel/LinkLimits.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/PeerLogLimiter.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/SocketFunctions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kReceiveBufferSize = 64 * 1024;
// The room a payload gets before any of it arrived: a payload up to this size is received into
// its final block at once; a larger one's room doubles as the bytes come.
constexpr uint32_t kFirstPayloadStep = CBlockPool::kLargestBlockSize;
// How often a link waiting for room that received frames still held by the process keep looks
// whether it is closing meanwhile.
constexpr auto kHeldRoomLook = std::chrono::milliseconds(100);
// Frames per system call, within the system's limit of pieces: a frame takes two pieces, three
// when its payload's own bytes and its shared tail are both large.
constexpr size_t kFramesPerWrite = IOV_MAX / 2;
constexpr size_t kMostPiecesPerFrame = 3;
// Where the send thread puts the headers of a write's frames, and the payloads up to
// kCopiedPayload bytes; larger payloads are sent from the message, a shared tail from where it
// lies after the message's own bytes.
constexpr size_t kSendStageSize = 64 * 1024;
constexpr uint32_t kCopiedPayload = 1024;
static_assert(kSendStageSize >= kLinkFrameHeaderSize + kCopiedPayload);
// The most frames the receive thread hands to the kernel in one run: the kernel thread starts on
// a burst while the rest of it is decoded.
constexpr size_t kMaxRun = 64;
// How many messages ahead of the one it encodes the send thread asks for the next ones' memory.
constexpr int kFramesAhead = 8;
constexpr size_t kMaxLogText = 127;
constexpr uint32_t kLoopbackAddress = 0x0100007F;  // 127.0.0.1 in network byte order

std::atomic<uint32_t> g_nextLinkId{1};

const char* ProcessKindName(int32_t kind) {
    switch (kind) {
        case 0:
            return "Data Server";
        case 1:
            return "Result Server";
        case 3:
            return "Console";
        default:
            return "";
    }
}

// Settings of a socket that carries a link: no TCP keep-alive (the link has its own), no
// lingering close, frames sent at once (the send thread gathers them itself), and blocking calls
// that return after one tick, so that a thread waits in one system call and still looks at the
// link's flags every tick.
void PrepareLinkSocket(int fd, std::chrono::milliseconds tick) {
    const int off = 0;
    const int on = 1;
    const linger noLinger{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off);
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SetBlocking(fd, true);
    SetSocketTimeouts(fd, tick);
}

// A queued message was most likely written on another processor, and after a burst it is no
// longer near in any cache: its header lines and a payload in the room after them are asked for
// while the frames before it are encoded, rather than waited for one after the other.
void PrefetchFrame(const CMessage& message) {
    constexpr size_t kCacheLine = 64;
    const auto* at = reinterpret_cast<const char*>(&message);
    for (size_t offset = 0; offset < CMessage::kBlockSize; offset += kCacheLine) {
        __builtin_prefetch(at + offset);
    }
}

}  // namespace

CSocketPair::CSocketPair(PeerDescription peer, const LinkSettings& settings)
    : m_linkId(g_nextLinkId.fetch_add(1)),
      m_settings(settings),
      m_kernel(peer.kernel),
      m_delivery(peer.delivery),
      m_peer(std::move(peer)) {
    if (m_settings.limits) {
        m_settings.limits->LinkAdded();
    }
}

CSocketPair::~CSocketPair() {
    Close(false);
    if (m_settings.limits) {
        m_settings.limits->LinkRemoved();
    }
}

void CSocketPair::PostMessage(std::unique_ptr<CMessage> message) {
    if (message && AdmitQueued(kLinkFrameHeaderSize + message->GetPayloadLength())) {
        CZelMessageQueue::PostMessage(std::move(message));
    }
}

void CSocketPair::PostMessages(CMessageList& messages) {
    size_t bytes = 0;
    for (const CMessage* message = messages.Front(); message != nullptr;
         message = MessageList::Next(*message)) {
        bytes += kLinkFrameHeaderSize + message->GetPayloadLength();
    }
    if (AdmitQueued(bytes)) {
        CZelMessageQueue::PostMessages(messages);
    } else {
        messages.Clear();
    }
}

bool CSocketPair::AdmitQueued(size_t bytes) {
    if (!m_settings.limits) {
        return true;
    }
    if (m_slowReader.load(std::memory_order_acquire)) {
        return false;
    }
    const auto added = static_cast<int64_t>(bytes);
    const int64_t before = m_queuedBytes.fetch_add(added, std::memory_order_relaxed);
    // A message alone is always queued, however large: the limit is on a peer falling behind.
    if (before <= 0 ||
        before + added <= static_cast<int64_t>(m_settings.limits->GetSendQueue())) {
        return true;
    }
    m_queuedBytes.fetch_sub(added, std::memory_order_relaxed);
    if (!m_slowReader.exchange(true, std::memory_order_acq_rel)) {
        WriteLog("connectionslowreader", "Closed, not reading what is sent, socket to", 50);
        if (!m_closing.load()) {
            m_connected.store(false, std::memory_order_release);
        }
    }
    return false;
}

PeerIdentity CSocketPair::GetPeer() const {
    std::lock_guard lock(m_peerMutex);
    return m_peer;
}

uint32_t CSocketPair::GetPeerPackageWord() const {
    std::lock_guard lock(m_peerMutex);
    return m_peerPackageWord;
}

LinkFailure CSocketPair::GetFailure() const {
    std::lock_guard lock(m_peerMutex);
    return m_failure;
}

bool CSocketPair::Attach(CFileHandle socket) {
    if (m_connectThread.joinable() || m_socket.IsValid() || m_closing.load()) {
        CloseSocketGracefully(socket);
        return false;
    }
    PrepareLinkSocket(socket.Get(), m_settings.tick);
    m_socketNumber.store(socket.Get());
    m_socket = std::move(socket);
    m_connected.store(true, std::memory_order_release);
    StartTraffic();
    Notify(kLinkUpId);
    WriteLog("connectionaccept", "Connection accepted from", 100);
    return true;
}

bool CSocketPair::Connect(uint16_t port) {
    if (m_connectThread.joinable() || m_socket.IsValid() || m_closing.load()) {
        return false;
    }
    m_port = port;
    m_connectThread = std::thread(&CSocketPair::ConnectThread, this);
    return true;
}

void CSocketPair::Close(bool notify) {
    if (m_closing.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    m_connected.store(false, std::memory_order_release);
    // The connect thread stops at its next look at closing; only then are the traffic threads
    // known.
    if (m_connectThread.joinable()) {
        m_connectThread.join();
        m_connected.store(false, std::memory_order_release);
    }
    if (m_sendThread.joinable()) {
        shutdown(m_socket.Get(), SHUT_RDWR);
        // Wakes a send thread that waits for messages.
        CZelMessageQueue::PostMessage(std::make_unique<CMessage>(0, 0, 0, 0));
        m_sendThread.join();
        WriteLog("socketclosed", "Closed socket to", 100);
        m_receiveThread.join();
    }
    CloseSocketGracefully(m_socket);
    if (notify) {
        Notify(kLinkClosedId);
    }
}

void CSocketPair::StartTraffic() {
    m_sendThread = std::thread(&CSocketPair::SendThread, this);
    m_receiveThread = std::thread(&CSocketPair::ReceiveThread, this);
}

LinkFailure CSocketPair::OpenLink(int fd, LinkHandshake::Bytes& answer) {
    const auto deadline = std::chrono::steady_clock::now() + m_settings.handshakeTimeout;
    const std::chrono::milliseconds tick = m_settings.tick;
    const uint32_t peerAddress = GetPeer().address;
    const uint32_t target = peerAddress == m_settings.ownAddress ? kLoopbackAddress : peerAddress;
    if (!ConnectBefore(fd, target, m_port, deadline, tick, m_closing)) {
        switch (errno) {
            case ECONNREFUSED:
                return LinkFailure::kRefused;
            case ETIMEDOUT:
                return LinkFailure::kTimedOut;
            default:
                return LinkFailure::kUnreachable;
        }
    }
    const LinkHandshake::Bytes own = m_settings.own.Encode();
    if (!SendBefore(fd, own.data(), own.size(), deadline, tick, m_closing)) {
        return std::chrono::steady_clock::now() >= deadline ? LinkFailure::kTimedOut
                                                            : LinkFailure::kNotOurServer;
    }
    size_t received = 0;
    if (!ReceiveBefore(fd, answer.data(), answer.size(), deadline, tick, m_closing, &received) &&
        received == 0 && std::chrono::steady_clock::now() >= deadline) {
        // A listener that never says a word.
        return LinkFailure::kTimedOut;
    }
    return LinkHandshake::Judge(answer, received, m_settings.own.packageWord);
}

void CSocketPair::ConnectThread() {
    m_socket.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    LinkFailure failure = LinkFailure::kUnreachable;
    if (m_socket.IsValid()) {
        m_socketNumber.store(m_socket.Get());
        const int fd = m_socket.Get();
        LinkHandshake::Bytes answer{};
        failure = OpenLink(fd, answer);
        const LinkHandshake peer = LinkHandshake::Decode(answer);
        if (failure == LinkFailure::kNone && !m_closing.load()) {
            {
                std::lock_guard lock(m_peerMutex);
                m_peerPackageWord = peer.packageWord;
                m_peer = peer.Identity(m_peer.address);
            }
            PrepareLinkSocket(fd, m_settings.tick);
            m_connected.store(true, std::memory_order_release);
            Notify(kConnectedId);
            StartTraffic();
            Notify(kLinkUpId);
            WriteLog("socketopened", "Socket opened connection to", 100);
            return;
        }
        if (failure == LinkFailure::kVersionConflict) {
            {
                std::lock_guard lock(m_peerMutex);
                m_peerPackageWord = peer.packageWord;
            }
            WriteLog("socketopenfailed", "Socket Failed to open connection (version mismatch)",
                     50);
        }
        CloseSocketGracefully(m_socket);
        m_socketNumber.store(CFileHandle::kInvalid);
    }
    {
        std::lock_guard lock(m_peerMutex);
        m_failure = failure;
    }
    // A connection abandoned by Close is not reported: the pair is going away.
    if (!m_closing.load()) {
        Notify(kConnectFailedId);
    }
}

void CSocketPair::SendThread() {
    // The thread's working memory is taken before the first message, not when the link is busy.
    m_sendStage.resize(kSendStageSize);
    m_sendPieces.reserve(IOV_MAX);
    m_frameEnds.reserve(kFramesPerWrite);
    MessageList batch;
    while (WaitAndTakeAll(batch)) {
        if (m_closing.load(std::memory_order_acquire)) {
            break;
        }
        SendFrames(batch);
    }
}

void CSocketPair::SendFrames(MessageList& batch) {
    // The messages whose payload a write sends from the message itself, kept until it is done;
    // the others go as soon as their bytes are in the stage, while still in this processor's
    // cache.
    MessageList inFlight;
    while (!batch.IsEmpty()) {
        m_sendPieces.clear();
        m_frameEnds.clear();
        size_t staged = 0;
        size_t total = 0;
        // The bytes of the messages this write took, queued until it is done.
        size_t taken = 0;
        CMessage* ahead = batch.Front();
        for (int i = 0; i < kFramesAhead && ahead != nullptr; ++i) {
            PrefetchFrame(*ahead);
            ahead = MessageList::Next(*ahead);
        }
        while (!batch.IsEmpty() && m_frameEnds.size() < kFramesPerWrite &&
               m_sendPieces.size() + kMostPiecesPerFrame <= IOV_MAX) {
            const uint32_t own = batch.Front()->GetLength();
            const uint32_t tail = batch.Front()->GetSharedTailLength();
            const uint64_t length = uint64_t{own} + tail;
            // A small payload is copied beside its header: one piece for many frames costs the
            // system call less than two pieces for each. A shared tail is sent from where it lies
            // unless the whole payload is small: many messages refer to it, none copies it.
            const bool copiedOwn = own <= kCopiedPayload;
            const bool copiedTail = length <= kCopiedPayload;
            const size_t stageBytes =
                kLinkFrameHeaderSize + (copiedOwn ? own : 0) + (copiedTail ? tail : 0);
            if (staged + stageBytes > m_sendStage.size()) {
                break;
            }
            if (ahead != nullptr) {
                PrefetchFrame(*ahead);
                ahead = MessageList::Next(*ahead);
            }
            std::unique_ptr<CMessage> message = batch.PopFront();
            taken += kLinkFrameHeaderSize + length;
            if (length > static_cast<uint64_t>(kMaxLinkPayload)) {
                // The peer would refuse it and drop the link: this message alone is lost.
                m_sendFailures.fetch_add(1);
                WriteLog("failsent", "Failed to sent on socket [Message too large]", 50);
                continue;
            }
            uint8_t* at = m_sendStage.data() + staged;
            EncodeLinkFrameHeader(*message, at);
            uint8_t* payload = at + kLinkFrameHeaderSize;
            if (copiedOwn && own > 0) {
                std::memcpy(payload, message->GetData(), own);
                payload += own;
            }
            if (copiedTail && tail > 0) {
                std::memcpy(payload, message->GetSharedTail(), tail);
            }
            if (!m_sendPieces.empty() &&
                static_cast<uint8_t*>(m_sendPieces.back().iov_base) + m_sendPieces.back().iov_len ==
                    at) {
                m_sendPieces.back().iov_len += stageBytes;
            } else {
                m_sendPieces.push_back({at, stageBytes});
            }
            staged += stageBytes;
            if (!copiedOwn) {
                m_sendPieces.push_back({message->GetData(), own});
            }
            if (!copiedTail && tail > 0) {
                // The tail's buffer is only read: the pieces of a write point to const bytes.
                m_sendPieces.push_back({const_cast<uint8_t*>(message->GetSharedTail()), tail});
            }
            if (!copiedOwn || (!copiedTail && tail > 0)) {
                inFlight.PushBack(std::move(message));
            }
            total += kLinkFrameHeaderSize + length;
            m_frameEnds.push_back(total);
        }
        size_t written = 0;
        const char* failure = m_sendPieces.empty() ? nullptr : WriteAll(m_sendPieces, written);
        const auto sent =
            static_cast<int>(std::upper_bound(m_frameEnds.begin(), m_frameEnds.end(), written) -
                             m_frameEnds.begin());
        m_messagesSent.fetch_add(sent);
        if (failure != nullptr) {
            FailFrames(static_cast<int>(m_frameEnds.size()) - sent, failure);
        }
        inFlight.Clear();
        m_queuedBytes.fetch_sub(static_cast<int64_t>(taken), std::memory_order_relaxed);
    }
}

const char* CSocketPair::WriteAll(std::vector<iovec>& pieces, size_t& done) {
    const int fd = m_socket.Get();
    size_t index = 0;
    while (index < pieces.size()) {
        msghdr header{};
        header.msg_iov = &pieces[index];
        header.msg_iovlen = pieces.size() - index;
        const ssize_t sent = sendmsg(fd, &header, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            size_t left = static_cast<size_t>(sent);
            while (left > 0 && left >= pieces[index].iov_len) {
                left -= pieces[index].iov_len;
                ++index;
            }
            if (left > 0) {
                pieces[index].iov_base = static_cast<uint8_t*>(pieces[index].iov_base) + left;
                pieces[index].iov_len -= left;
            }
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A tick without room in the socket: go on waiting while the link is up.
            if (m_closing.load() || !m_connected.load()) {
                return "Socket closed";
            }
            continue;
        }
        if (!m_closing.load()) {
            m_connected.store(false, std::memory_order_release);
        }
        return "send: socket closed";
    }
    return nullptr;
}

void CSocketPair::FailFrames(int count, const char* word) {
    m_sendFailures.fetch_add(count);
    if (m_connected.load()) {
        char text[kMaxLogText + 1];
        std::snprintf(text, sizeof text, "Failed to sent on socket [%s]", word);
        WriteLog("failsent", text, 50);
    }
    if (!m_closing.load()) {
        m_connected.store(false, std::memory_order_release);
    }
}

void CSocketPair::ReceiveThread() {
    m_received.resize(kReceiveBufferSize);
    m_lastFrame = std::chrono::steady_clock::now();
    // The frames of one read go to the kernel together, each as a post of its own would; before
    // the thread may wait for the socket, the run it holds goes.
    MessageList run;
    while (m_connected.load(std::memory_order_acquire) && !m_closing.load()) {
        std::unique_ptr<CMessage> message = ReadFrame();
        if (message) {
            m_silentTicks = 0;
            m_lastFrame = std::chrono::steady_clock::now();
            message->Rewind();
            if (message->GetSourceModule() == 0 && message->GetId() == kKeepAliveId) {
                if (message->GetLength() > 0) {
                    PostMessage(MakeKeepAlive(false));
                }
            } else {
                message->SetFromLink(true);
                HandOver(std::move(message), run);
            }
        }
        if (!run.IsEmpty() && (run.GetCount() >= kMaxRun || !HasWholeFrameBuffered())) {
            m_kernel->PostMessages(run);
        }
    }
    m_kernel->PostMessages(run);
    if (!m_closing.load()) {
        NotifyReceiveEnded();
    }
}

void CSocketPair::HandOver(std::unique_ptr<CMessage> message, MessageList& run) {
    if (!m_delivery) {
        run.PushBack(std::move(message));
        return;
    }
    // Whatever the run holds went the kernel's way with its mark: the marks are not all handled
    // until the run is, so nothing overtakes it.
    if (m_kernelMarks.load(std::memory_order_acquire) == 0 && m_delivery->Deliver(message)) {
        return;
    }
    run.PushBack(std::move(message));
    m_kernelMarks.fetch_add(1, std::memory_order_relaxed);
    auto mark = std::make_unique<CMessage>(kLinkMarkId, 0, 0, 0);
    mark->PutUInt32(m_linkId);
    run.PushBack(std::move(mark));
}

bool CSocketPair::HasWholeFrameBuffered() const {
    const size_t buffered = m_receivedEnd - m_receivedBegin;
    if (buffered < kLinkFrameHeaderSize) {
        return false;
    }
    const int32_t length = LinkFramePayloadLength(m_received.data() + m_receivedBegin);
    return length >= 0 && buffered - kLinkFrameHeaderSize >= static_cast<size_t>(length);
}

std::unique_ptr<CMessage> CSocketPair::ReadFrame() {
    // A header that arrived whole is decoded where it lies.
    uint8_t copy[kLinkFrameHeaderSize];
    const uint8_t* header = m_received.data() + m_receivedBegin;
    if (m_receivedEnd - m_receivedBegin >= kLinkFrameHeaderSize) {
        m_receivedBegin += kLinkFrameHeaderSize;
    } else if (ReadExact(copy, sizeof copy) == ReadResult::kDone) {
        header = copy;
    } else {
        return nullptr;
    }
    int32_t length = 0;
    std::unique_ptr<CMessage> message = DecodeLinkFrameHeader(header, length);
    if (length < 0 || length > kMaxLinkPayload) {
        FailFrame();
        return nullptr;
    }
    // Beyond the first step the payload's room grows with the bytes that arrived, so that a peer
    // announcing large frames and sending nothing holds little memory. The room of a payload
    // larger than the receive buffer counts against the memory of all links until its message
    // is deleted; a smaller one is not counted, as each link holds one at most and links are few.
    const auto total = static_cast<uint32_t>(length);
    CLinkFrameMessage* counted = nullptr;
    if (m_settings.limits && total > kReceiveBufferSize) {
        auto large = std::make_unique<CLinkFrameMessage>(*message, m_settings.limits);
        counted = large.get();
        message = std::move(large);
    }
    // A payload beyond the pool's largest block starts beyond it too: in memory mapped for it
    // alone, which grows by moving its pages and goes back to the system with the message. Begun
    // in a pool block, the block would stay in this thread's stock, uncounted, once outgrown.
    const uint32_t firstStep =
        total > kFirstPayloadStep ? std::min(total, 2 * kFirstPayloadStep) : total;
    uint32_t received = 0;
    uint32_t charged = 0;
    bool whole = true;
    while (whole && received < total) {
        const uint32_t room = std::min(total, received == 0 ? firstStep : 2 * received);
        if (counted != nullptr) {
            whole = TakeReceiveRoom(room - charged);
            charged = whole ? room : charged;
        }
        if (whole && !message->SetSize(room)) {
            FailFrame();
            whole = false;
        }
        whole = whole &&
                ReadExact(message->GetData() + received, room - received) == ReadResult::kDone;
        received = room;
    }
    if (counted != nullptr && charged > 0) {
        if (whole) {
            m_settings.limits->HoldReceiveRoom(charged);
            counted->HoldRoom(charged);
        } else {
            m_settings.limits->GiveBackReceiveRoom(charged);
        }
    }
    if (!whole) {
        return nullptr;
    }
    m_messagesReceived.fetch_add(1);
    return message;
}

bool CSocketPair::TakeReceiveRoom(uint32_t bytes) {
    // Room that only frames handed on and not yet deleted hold comes back as the modules handle
    // them: the link waits for it rather than losing a peer that sends large frames one after
    // the other, for half the silence the peer allows before it gives the link up.
    const auto giveUp =
        std::chrono::steady_clock::now() + m_settings.tick * m_settings.silenceTicks / 2;
    for (;;) {
        switch (m_settings.limits->TakeReceiveRoom(bytes)) {
            case CLinkLimits::Room::kTaken:
                return true;
            case CLinkLimits::Room::kWait:
                if (m_connected.load(std::memory_order_acquire) && !m_closing.load() &&
                    std::chrono::steady_clock::now() < giveUp) {
                    m_settings.limits->WaitForHeldRoom(kHeldRoomLook);
                    continue;
                }
                break;
            case CLinkLimits::Room::kRefused:
                break;
        }
        WriteLog("connectionframerefused", "Frame refused, receive memory full, socket to", 50);
        FailFrame();
        return false;
    }
}

void CSocketPair::FailFrame() {
    // Nothing after this header can be trusted to start a frame.
    m_receiveFailures.fetch_add(1);
    if (!m_closing.load()) {
        m_connected.store(false, std::memory_order_release);
    }
}

CSocketPair::ReadResult CSocketPair::ReadExact(uint8_t* data, size_t size) {
    const int fd = m_socket.Get();
    while (size > 0) {
        if (m_receivedBegin < m_receivedEnd) {
            const size_t n = std::min(size, m_receivedEnd - m_receivedBegin);
            std::memcpy(data, m_received.data() + m_receivedBegin, n);
            m_receivedBegin += n;
            data += n;
            size -= n;
            continue;
        }
        // Large payloads go straight into the message, small reads through the buffer.
        const bool direct = size >= m_received.size() / 2;
        const ssize_t received =
            direct ? recv(fd, data, size, 0) : recv(fd, m_received.data(), m_received.size(), 0);
        if (received > 0) {
            if (SilentTooLong()) {
                GiveUpSilentLink();
                return ReadResult::kEnded;
            }
            if (direct) {
                data += received;
                size -= static_cast<size_t>(received);
            } else {
                m_receivedBegin = 0;
                m_receivedEnd = static_cast<size_t>(received);
            }
            continue;
        }
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A tick without data.
            if (!m_connected.load(std::memory_order_acquire) || m_closing.load()) {
                return ReadResult::kEnded;
            }
            SilentTick();
            if (!m_connected.load(std::memory_order_acquire)) {
                return ReadResult::kEnded;
            }
            continue;
        }
        m_receiveFailures.fetch_add(1);
        if (!m_closing.load()) {
            m_connected.store(false, std::memory_order_release);
        }
        return ReadResult::kEnded;
    }
    return ReadResult::kDone;
}

bool CSocketPair::SilentTooLong() const {
    return std::chrono::steady_clock::now() - m_lastFrame >=
           m_settings.silenceTicks * m_settings.tick;
}

void CSocketPair::GiveUpSilentLink() {
    m_connected.store(false, std::memory_order_release);
    WriteLog("connectionnoresponse", "No response from the socket", 50);
}

void CSocketPair::SilentTick() {
    ++m_silentTicks;
    if (m_silentTicks >= m_settings.silenceTicks) {
        GiveUpSilentLink();
    } else if (m_silentTicks % m_settings.keepAliveTicks == 0) {
        PostMessage(MakeKeepAlive(true));
    }
}

std::unique_ptr<CMessage> CSocketPair::MakeKeepAlive(bool request) const {
    const PeerIdentity peer = GetPeer();
    auto message = std::make_unique<CMessage>(kKeepAliveId, 0, peer.processId, peer.computerId);
    message->SetSource(0, m_settings.own.processId, m_settings.own.computerId);
    if (request) {
        message->PutInt32(1);
    }
    return message;
}

void CSocketPair::Notify(uint16_t id) {
    auto message = std::make_unique<CMessage>(id, 0, 0, 0);
    WriteNotification(*message);
    m_kernel->PostMessage(std::move(message));
}

void CSocketPair::NotifyReceiveEnded() {
    const PeerIdentity peer = GetPeer();
    auto message = std::make_unique<CMessage>(kLinkFailedId, 0, 0, 0);
    ProcessAddress{peer.computerId, peer.processId}.WriteTo(*message);
    m_kernel->PostMessage(std::move(message));
}

void CSocketPair::WriteNotification(CVxBuffer& buffer) const {
    LinkNotification notification;
    {
        std::lock_guard lock(m_peerMutex);
        notification.linkId = m_linkId;
        notification.packageWord = m_peerPackageWord;
        notification.peer = m_peer;
    }
    notification.WriteTo(buffer);
}

void CSocketPair::WriteLog(const char* category, const std::string& text, uint8_t priority) {
    const PeerIdentity peer = GetPeer();
    uint32_t leftOut = 0;
    if (m_settings.logLimiter &&
        !m_settings.logLimiter->Admit(peer.address, CClock::CounterNow(), leftOut)) {
        return;
    }
    if (leftOut > 0) {
        PostLogItem(
            CLogItem("connectionlogskipped", LeftOutLogText(leftOut, peer.address), priority, 0));
    }
    const int socketNumber = m_socketNumber.load();
    char line[kMaxLogText + 1];
    std::snprintf(line, sizeof line, "%s %s [%s, %s, 0x%04X]", text.c_str(),
                  ProcessKindName(peer.processKind), peer.hostName.c_str(),
                  FormatIpAddress(peer.address).c_str(), static_cast<unsigned>(socketNumber));
    PostLogItem(CLogItem(category, line, priority, static_cast<uint32_t>(socketNumber)));
}

void CSocketPair::PostLogItem(CLogItem item) {
    auto message = std::make_unique<CMessage>(kLogItemId, 0, 0, 0);
    item.Serialize(*message, false);
    m_kernel->PostMessage(std::move(message));
}
