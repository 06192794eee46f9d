#include "tests/core/kernel/LinkTestSupport.h"

#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/LinkFrame.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/SocketPair.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/TestTimeScale.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

const std::atomic<bool> kNeverCancelled{false};

}  // namespace

std::chrono::milliseconds WaitLimit() {
    return ScaledTimeout(std::chrono::seconds(10));
}

LinkSettings TestSettings(uint32_t processId, int64_t computerId, const char* hostName,
                          int32_t processKind) {
    LinkSettings settings;
    settings.own.packageWord = kPackageWord;
    settings.own.productNumber = 22;
    settings.own.processKind = processKind;
    settings.own.computerId = computerId;
    settings.own.processId = processId;
    settings.own.hostName = hostName;
    // Network byte order in a little-endian word: the low byte 0xCB is 203, then 0x00, 0x71 (113)
    // and 0x07.
    settings.ownAddress = 0x077100CB;  // 203.0.113.7: an address no test machine has
    settings.tick = std::chrono::milliseconds(20);
    settings.keepAliveTicks = 5;
    // Must stay well above keepAliveTicks: 30 ticks span six keep-alive intervals of 5, so one
    // late keep-alive does not drop the link.
    settings.silenceTicks = 30;
    settings.handshakeTimeout = std::chrono::milliseconds(3000);
    settings.acceptTimeout = std::chrono::milliseconds(3000);
    return settings;
}

// Binds to port 0, which makes the system pick a free port; getsockname then overwrites the same
// address with the real one. The port argument is set only on success.
CFileHandle ListenOnLoopback(uint16_t& port) {
    CFileHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (!socket.IsValid() ||
        bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket.Get(), 16) != 0 ||
        getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    port = ntohs(address.sin_port);
    return socket;
}

// The system completes the TCP handshake from the listener's backlog, so this returns before
// anyone accepts. One thread can therefore connect first and call AcceptWithin afterwards.
CFileHandle ConnectToLoopback(uint16_t port) {
    CFileHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = LoopbackAddress(port);
    if (!socket.IsValid() ||
        connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect on the loopback interface");
    }
    return socket;
}

long WaitingToBeAccepted(uint16_t port) {
    // /proc/net/tcp has a line per socket: "<slot>: <local address>:<port> <remote> <state>
    // <send queue>:<receive queue> ...", in hexadecimal; for a listening socket (state 0A) the
    // receive queue is the count of connections waiting to be accepted.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t portAt = local.find(':');
        const size_t receiveAt = queues.find(':');
        // The state and both colons are checked before a number is parsed. A local field
        // "0100007F:1F90" gives port 0x1F90 = 8080, and queues "00000000:00000002" give 2 waiting
        // connections.
        if (state == "0A" && portAt != std::string::npos && receiveAt != std::string::npos &&
            std::stoul(local.substr(portAt + 1), nullptr, 16) == port) {
            return std::stol(queues.substr(receiveAt + 1), nullptr, 16);
        }
    }
    return -1;
}

// Polls first, because accept4 on a blocking listener with no client would wait past the time-out.
CFileHandle AcceptWithin(int listenFd, std::chrono::milliseconds timeout) {
    short revents = 0;
    if (PollSocket(listenFd, POLLIN, static_cast<int>(timeout.count()), revents) != 1) {
        return CFileHandle();
    }
    return CFileHandle(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
}

// The deadline is fixed once and covers the whole size, not each piece that arrives. Non-blocking
// mode keeps a single receive from outlasting it.
bool ReadBytes(int fd, uint8_t* data, size_t size, std::chrono::milliseconds timeout) {
    SetBlocking(fd, false);
    return ReceiveBefore(fd, data, size, std::chrono::steady_clock::now() + timeout,
                         std::chrono::milliseconds(50), kNeverCancelled);
}

// All or nothing: bytes that came before a failure are dropped. For size 0 the empty result does
// not tell success from failure.
std::vector<uint8_t> ReadBytes(int fd, size_t size, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> bytes(size);
    if (!ReadBytes(fd, bytes.data(), size, timeout)) {
        bytes.clear();
    }
    return bytes;
}

void WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
    SetBlocking(fd, false);
    if (!SendBefore(fd, bytes.data(), bytes.size(), std::chrono::steady_clock::now() + WaitLimit(),
                    std::chrono::milliseconds(50), kNeverCancelled)) {
        throw std::runtime_error("cannot write to the test socket");
    }
}

// Reads and discards whatever is still pending until the end shows, so take any bytes the test
// needs beforehand.
bool SeesEndOfConnection(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        short revents = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so less than 1 ms counts as expired, and no
        // negative time-out, which poll takes as endless, is passed on.
        if (left.count() <= 0 ||
            PollSocket(fd, POLLIN, static_cast<int>(left.count()), revents) != 1) {
            return false;
        }
        uint8_t scrap[4096];
        const ssize_t received = recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        // Zero is an orderly close and errors such as a reset count as an end too; EAGAIN and
        // EINTR only mean another round.
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
            return true;
        }
    }
}

// Header and payload each get the full time-out, so a slow peer can hold the call for up to twice
// that long.
std::unique_ptr<CMessage> ReadFrameFrom(int fd, std::chrono::milliseconds timeout) {
    uint8_t header[kLinkFrameHeaderSize];
    if (!ReadBytes(fd, header, sizeof header, timeout)) {
        return nullptr;
    }
    int32_t length = 0;
    std::unique_ptr<CMessage> message = DecodeLinkFrameHeader(header, length);
    if (length > 0) {
        // The message needs its full size before GetData is used as the target of the read.
        message->SetSize(static_cast<uint32_t>(length));
        if (!ReadBytes(fd, message->GetData(), static_cast<size_t>(length), timeout)) {
            return nullptr;
        }
    }
    message->Rewind();
    return message;
}

std::vector<uint8_t> FrameOf(const CMessage& message) {
    std::vector<uint8_t> frame(kLinkFrameHeaderSize);
    EncodeLinkFrameHeader(message, frame.data());
    frame.insert(frame.end(), message.GetData(), message.GetData() + message.GetLength());
    return frame;
}

LinkNotification ReadNotification(CMessage& message) {
    LinkNotification record;
    record.ReadFrom(message);
    return record;
}

bool WaitForLog(RecordingQueue& kernel, const char* category, CLogItem& item) {
    while (std::unique_ptr<CMessage> message = kernel.WaitFor(CSocketPair::kLogItemId)) {
        // Starts at 1 so that the test for 0 below cannot pass on the initial value.
        uint32_t reserved = 1;
        message->GetUInt32(reserved);
        // Serialize reads the reserved word again, so it has to start from the beginning.
        message->SetPosition(0);
        // Each candidate overwrites the caller's item; after a false result it may hold an entry
        // of another category.
        item.Serialize(*message, true);
        if (!message->Failed() && reserved == 0 && item.GetCategory() == category) {
            return true;
        }
    }
    return false;
}

// The socket number is padded to at least four hex digits: 7 becomes 0x0007. Text beyond 255
// characters is cut.
std::string LinkLogText(const char* text, const char* kind, const char* host, uint32_t socket) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %s [%s, 127.0.0.1, 0x%04X]", text, kind, host, socket);
    return line;
}

std::unique_ptr<CSocketPair> AttachAnnounced(CMessage& announcement, const LinkSettings& settings,
                                             CZelMessageQueue* kernel) {
    ConnectionAnnouncement announced;
    if (!announced.ReadFrom(announcement)) {
        return nullptr;
    }
    PeerDescription peer{announced.peer};
    // Set after the copy, so that the pair uses the caller's queue.
    peer.kernel = kernel;
    auto pair = std::make_unique<CSocketPair>(peer, settings);
    if (!pair->Attach(CFileHandle(announced.socket))) {
        return nullptr;
    }
    return pair;
}
