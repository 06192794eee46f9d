/*
 * Accepts clients on a listening socket and takes each through the link handshake on one thread.
 * AcceptThread polls the listening socket together with the handshakes in progress; AcceptClients
 * adds entries, ReadHandshake gathers their bytes, and CompleteHandshake answers and posts the
 * socket to the kernel's queue. The list of handshakes belongs to that thread alone and stays in
 * order of acceptance, which MakeRoom and the grace times rely on. The atomic m_running and
 * m_announced are what other threads use to stop it or to let it accept more.
 */
#include "core/kernel/SocketListener.h"

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LinkHandshake.h"
#include "core/kernel/LinkLimits.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/PeerLogLimiter.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/ZelMessageQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr size_t kMaxErrorText = 127;
// How long the listener leaves new clients in the backlog when the process has no descriptor
// to spare for them.
constexpr std::chrono::milliseconds kOutOfDescriptorsPause{100};
// How often the listener looks whether the kernel thread took enough announced clients to
// accept more.
constexpr std::chrono::milliseconds kAnnouncedLook{2};

}  // namespace

// One accepted client whose handshake is not complete. It owns the socket until CompleteHandshake
// releases it into the announcement; `received` is the offset in `bytes` at which the next read
// goes on.
struct CSocketListener::PendingHandshake {
    CFileHandle socket;
    uint32_t address = 0;  // network byte order
    LinkHandshake::Bytes bytes{};
    size_t received = 0;
    Clock::time_point accepted;
    // Fixed when the client is accepted; bytes that arrive later do not extend it.
    Clock::time_point deadline;
};

// The settings are copied, so a change the caller makes later does not reach this listener.
CSocketListener::CSocketListener(CZelMessageQueue* kernel, const LinkSettings& settings)
    : m_kernel(kernel), m_settings(settings) {}

// The accept thread uses the members and must be joined before they go; destroying a std::thread
// that is still joinable ends the process.
CSocketListener::~CSocketListener() {
    Stop();
}

bool CSocketListener::Start(uint16_t port, std::string& error) {
    // A running listener keeps its port, even when another one is asked for.
    if (m_running.load()) {
        return true;
    }
    if (!OpenListenSocket(m_listenSocket)) {
        error = "Could not start the Socket Listener: creating a new socket failed";
        return false;
    }
    uint16_t boundPort = 0;
    if (!BindToAnyAddress(m_listenSocket.Get(), port, boundPort) ||
        listen(m_listenSocket.Get(), kListenBacklog) != 0) {
        // Saved at once, since the calls made while closing the socket may overwrite errno.
        const int errorNumber = errno;
        CloseSocketGracefully(m_listenSocket);
        DebugPrint("   - Connection service -NOT- started on port %d.\r\n", port);
        DebugPrint("     Reason: listen-socket error (%d).\r\n", errorNumber);
        char text[kMaxErrorText + 1];
        std::snprintf(text, sizeof text, "Could not start the Socket Listener on port %d: Error %d",
                      port, errorNumber);
        error = text;
        return false;
    }
    m_port = boundPort;
    DebugPrint("   - Connection service started on port %d.\r\n", m_port);
    // Set before the thread starts, or its loop could find the flag false and end at once.
    m_running.store(true);
    m_acceptThread = std::thread(&CSocketListener::AcceptThread, this);
    return true;
}

void CSocketListener::Stop() {
    // The flag is cleared before the socket is shut down, so that the thread woken by the shutdown
    // finds it false. The exchange also makes a second call return without joining again.
    if (!m_running.exchange(false)) {
        return;
    }
    StopAcceptThread(m_listenSocket, m_acceptThread);
    m_port = 0;
    DebugPrint("   - Connection service stopped.\r\n");
}

void CSocketListener::AcceptThread() {
    std::vector<PendingHandshake> pending;
    std::vector<pollfd> polled;
    // The clock's epoch lies in the past, so accepting starts at once; the maximum in trimAt means
    // that no trim is due.
    Clock::time_point acceptPausedUntil{};
    auto trimAt = Clock::time_point::max();
    while (m_running.load()) {
        const auto now = Clock::now();
        const bool kernelBusy = m_announced.load(std::memory_order_relaxed) >= kMaxAnnouncedWaiting;
        const bool acceptNow = now >= acceptPausedUntil && !kernelBusy;
        polled.clear();
        // The listening socket stays in the list even when no client may be accepted, so that the
        // handshake at index i is always polled at i + 1. Asking for no events keeps a full
        // backlog from waking the poll again and again, while a shutdown is still reported.
        polled.push_back({m_listenSocket.Get(), static_cast<short>(acceptNow ? POLLIN : 0), 0});
        auto wait = m_settings.tick;
        if (kernelBusy) {
            wait = std::min(wait, kAnnouncedLook);
        } else if (!acceptNow) {
            // Rounded up: with 0.4 ms of the pause left the poll waits 1 ms, where 0 would make
            // the loop spin until the pause is over.
            wait = std::min(wait,
                            std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now));
        }
        if (trimAt != Clock::time_point::max()) {
            // A time already past is raised to zero, because poll takes a negative time-out as
            // waiting without end. The deadlines below are treated alike.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                      std::max(trimAt - now, Clock::duration::zero())));
        }
        for (const PendingHandshake& entry : pending) {
            polled.push_back({entry.socket.Get(), POLLIN, 0});
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                      std::max(entry.deadline - now, Clock::duration::zero())));
        }
        // After an interrupted poll the revents are still the zeros they were set to, so the round
        // only checks deadlines.
        if (poll(polled.data(), polled.size(), static_cast<int>(wait.count())) < 0 &&
            errno != EINTR) {
            break;
        }
        if (!m_running.load()) {
            break;
        }
        // Handshakes first: the entries line up with the polled descriptors after the first.
        size_t kept = 0;
        // Read again, as `now` is older by the whole time spent in poll.
        const auto checked = Clock::now();
        for (size_t i = 0; i < pending.size(); ++i) {
            PendingHandshake& entry = pending[i];
            bool open = true;
            // Arrived bytes go before the deadline: a handshake completed at the last moment is
            // still taken.
            if (polled[i + 1].revents != 0) {
                open = ReadHandshake(entry);
            } else if (checked >= entry.deadline) {
                CloseSocketGracefully(entry.socket);
                open = false;
            }
            if (open) {
                // Open entries move up over finished ones and keep their order. With three entries
                // of which the second is finished, the third moves to index 1 and the list shrinks
                // to two. An entry already in its place is not moved onto itself.
                if (kept != i) {
                    pending[kept] = std::move(entry);
                }
                ++kept;
            }
        }
        pending.resize(kept);
        // The list may grow only now that the entries have been matched with the polled
        // descriptors. acceptNow is tested too, because errors are reported even when no event was
        // asked for.
        if (polled[0].revents != 0 && acceptNow) {
            acceptPausedUntil = AcceptClients(pending);
        }
        // Runs after accepting, which may have put an address over its share. The time returned
        // wakes the next poll when the next entry can be closed.
        trimAt = TrimAddresses(pending);
    }
    // Reached on a stop or a failed poll: clients still in their handshake are closed here.
    for (PendingHandshake& entry : pending) {
        CloseSocketGracefully(entry.socket);
    }
}

CSocketListener::Clock::time_point CSocketListener::AcceptClients(
    std::vector<PendingHandshake>& pending) {
    // A round takes no more than the handshakes it can hold, so that the handshakes in progress
    // are read and timed out between rounds even while clients keep coming.
    for (size_t round = 0; round < kMaxPendingHandshakes &&
                           m_announced.load(std::memory_order_relaxed) < kMaxAnnouncedWaiting;
         ++round) {
        // Entries accepted at or before this moment are past their grace: with a grace of 500 ms,
        // one accepted 600 ms ago may be closed, one accepted 400 ms ago may not.
        const auto graceEnded = Clock::now() - m_settings.acceptGrace;
        if (!MakeRoom(pending, 0, kMaxPendingHandshakes, graceEnded)) {
            // Every place is held by a client within its grace; the oldest is first.
            return pending.front().accepted + m_settings.acceptGrace;
        }
        sockaddr_in client{};
        socklen_t length = sizeof client;
        // An accepted socket does not take over the listening socket's non-blocking mode on Linux.
        // Without the flag, one silent client would block the recv in ReadHandshake and with it
        // every other client.
        CFileHandle socket(accept4(m_listenSocket.Get(), reinterpret_cast<sockaddr*>(&client),
                                   &length, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket.IsValid()) {
            // Out of descriptors the backlog cannot be emptied: the listener waits a moment
            // rather than spin on a socket that stays readable.
            const bool outOfDescriptors =
                errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            // An empty backlog ends here as well, with EAGAIN; the epoch lets the next poll report
            // new clients without a pause.
            return outOfDescriptors ? Clock::now() + kOutOfDescriptorsPause : Clock::time_point{};
        }
        const uint32_t address = client.sin_addr.s_addr;
        // Over its share while all of the address's are within their grace; trimmed later.
        MakeRoom(pending, address, kMaxPendingPerAddress, graceEnded);
        PendingHandshake entry;
        entry.socket = std::move(socket);
        entry.address = address;
        entry.accepted = Clock::now();
        entry.deadline = entry.accepted + m_settings.acceptTimeout;
        // A client's handshake is most often there by the time it is accepted.
        if (ReadHandshake(entry)) {
            // Appended at the back, which keeps the list in order of acceptance. An entry that
            // ReadHandshake finished is dropped, its socket closed or handed on.
            pending.push_back(std::move(entry));
        }
    }
    return Clock::time_point{};
}

bool CSocketListener::MakeRoom(std::vector<PendingHandshake>& pending, uint32_t address,
                               size_t limit, Clock::time_point graceEnded) {
    const auto ofAddress = [address](const PendingHandshake& entry) {
        return address == 0 || entry.address == address;
    };
    // With a limit of 32 and 32 entries held, one past its grace is closed, 31 are left and the
    // result is true; with all 32 within their grace nothing is closed and it is false.
    auto count = static_cast<size_t>(std::count_if(pending.begin(), pending.end(), ofAddress));
    // The entries are in the order they were accepted: after the first within its grace, all are.
    for (auto it = pending.begin();
         count >= limit && it != pending.end() && it->accepted <= graceEnded;) {
        if (ofAddress(*it)) {
            CloseSocketGracefully(it->socket);
            it = pending.erase(it);
            --count;
        } else {
            ++it;
        }
    }
    return count < limit;
}

CSocketListener::Clock::time_point CSocketListener::TrimAddresses(
    std::vector<PendingHandshake>& pending) const {
    std::map<uint32_t, size_t> counts;
    for (const PendingHandshake& entry : pending) {
        // The counts stay right through the loop below, since MakeRoom called for one address
        // removes entries of that address alone.
        ++counts[entry.address];
    }
    const auto graceEnded = Clock::now() - m_settings.acceptGrace;
    auto next = Clock::time_point::max();
    for (const auto& [address, count] : counts) {
        // MakeRoom leaves fewer than its limit, so one more than the share is passed to keep the
        // full share. Of 35 entries with two past their grace, 33 remain, the result is false and
        // the next time is worked out.
        if (count <= kMaxPendingPerAddress ||
            MakeRoom(pending, address, kMaxPendingPerAddress + 1, graceEnded)) {
            continue;
        }
        // Always finds one: more than the share are left of this address, and all of them are
        // within their grace.
        const auto oldest = std::find_if(
            pending.begin(), pending.end(),
            [address = address](const PendingHandshake& entry) { return entry.address == address; });
        next = std::min(next, oldest->accepted + m_settings.acceptGrace);
    }
    return next;
}

bool CSocketListener::ReadHandshake(PendingHandshake& entry) {
    // Asks for no more than the handshake still lacks, so that anything the client sends after it
    // stays in the socket for the link.
    const ssize_t received = recv(entry.socket.Get(), entry.bytes.data() + entry.received,
                                  entry.bytes.size() - entry.received, 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return true;
    }
    // 0 means that the client closed before its handshake was whole; it is dropped just as after
    // an error.
    if (received <= 0) {
        CloseSocketGracefully(entry.socket);
        return false;
    }
    entry.received += static_cast<size_t>(received);
    // The bytes may come in pieces; only a full buffer is decoded. The entry is finished whatever
    // CompleteHandshake decides.
    if (entry.received == entry.bytes.size()) {
        CompleteHandshake(entry);
        return false;
    }
    return true;
}

void CSocketListener::CompleteHandshake(PendingHandshake& entry) {
    // Clients announced but not yet taken by the kernel thread are passed along, so that they
    // count towards the room before they are links.
    if (m_settings.limits &&
        !m_settings.limits->HasRoomForLink(
            static_cast<size_t>(m_announced.load(std::memory_order_relaxed)))) {
        // Refused before the own handshake: the client sees a connection that failed.
        CloseSocketGracefully(entry.socket);
        WriteRefusal(entry.address);
        return;
    }
    const LinkHandshake client = LinkHandshake::Decode(entry.bytes);
    const LinkHandshake::Bytes own = m_settings.own.Encode();
    // A fresh socket's send buffer takes the 53 bytes whole.
    const ssize_t sent = send(entry.socket.Get(), own.data(), own.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(own.size()) ||
        client.packageWord != m_settings.own.packageWord) {
        CloseSocketGracefully(entry.socket);
        return;
    }
    ConnectionAnnouncement announcement;
    announcement.packageWord = client.packageWord;
    announcement.peer = client.Identity(entry.address);
    // The message carries the bare descriptor from here on; without the release, the entry would
    // close it when it is destroyed.
    announcement.socket = entry.socket.Release();
    auto message = std::make_unique<CMessage>(kNewConnectionId, 0, 0, 0);
    announcement.WriteTo(*message);
    // Counted before the post: the kernel thread may take the message at once, and its
    // AnnouncementTaken would otherwise bring the count below zero.
    m_announced.fetch_add(1, std::memory_order_relaxed);
    m_kernel->PostMessage(std::move(message));
}

void CSocketListener::WriteRefusal(uint32_t address) {
    uint32_t leftOut = 0;
    // Without a limiter every refusal is logged. With one, a refusal that is not admitted writes
    // nothing, and `leftOut` later tells how many lines were dropped.
    if (m_settings.logLimiter &&
        !m_settings.logLimiter->Admit(address, CClock::CounterNow(), leftOut)) {
        return;
    }
    if (leftOut > 0) {
        PostLogItem(CLogItem("connectionlogskipped", LeftOutLogText(leftOut, address), 50, 0));
    }
    PostLogItem(CLogItem("connectionrefused",
                         "Connection refused, the most links are open, from " +
                             FormatIpAddress(address),
                         50, 0));
}

// The accept thread does not write the log itself; the item goes through the kernel's queue like
// an announcement.
void CSocketListener::PostLogItem(CLogItem item) {
    auto message = std::make_unique<CMessage>(KernelMessageId::kLogItem, 0, 0, 0);
    item.Serialize(*message, false);
    m_kernel->PostMessage(std::move(message));
}
