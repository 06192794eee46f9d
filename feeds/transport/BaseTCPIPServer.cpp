#include "feeds/transport/BaseTCPIPServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/AlternateSignalStack.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "feeds/transport/BaseTCPIPSocket.h"

namespace {

// A crowd of app clients reconnects at once after a network fault: connections that find the
// backlog full are dropped by the system and retried by the clients only seconds later.
constexpr int kListenBacklog = SOMAXCONN;
// How long accepting rests when the process has no descriptor left for a new client.
constexpr std::chrono::milliseconds kNoDescriptorPause(100);

// The first entries of the poll set; the clients follow in the order of the client vector.
constexpr size_t kWakeEntry = 0;
constexpr size_t kListenEntry = 1;
constexpr size_t kFirstClientEntry = 2;

std::string Format(const char* format, int value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void SetOption(int socket, int level, int option, int value) {
    setsockopt(socket, level, option, &value, sizeof value);
}

}  // namespace

CBaseTCPIPServer::CBaseTCPIPServer(CVxLogWriter& logWriter, std::string name, int maximumClients)
    : m_logWriter(logWriter),
      m_name(std::move(name)),
      m_maximumClients(maximumClients),
      m_wakeEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wakeEventError(m_wakeEvent.IsValid() ? 0 : errno) {}

CBaseTCPIPServer::~CBaseTCPIPServer() {
    Stop();
}

void CBaseTCPIPServer::Start(int port) {
    std::lock_guard lifecycle(m_lifecycle);
    m_logWriter.WriteLog("tcpserverstart", Format("Starting TCP/IP server (port %d)", port), 100,
                         0);
    if (m_thread.joinable()) {
        if (m_running.load()) {
            DebugPrint("Listen socket already initialized\r\n");
            return;
        }
        // The thread of the earlier start has ended by itself (failed listen or wait).
        m_thread.join();
    }
    m_port.store(port);
    m_listenWorked = false;
    RaiseOpenFileLimit();
    m_running.store(true);
    m_thread = std::thread(&CBaseTCPIPServer::ThreadMain, this);
}

void CBaseTCPIPServer::Stop() {
    std::lock_guard lifecycle(m_lifecycle);
    if (!m_thread.joinable()) {
        return;
    }
    m_running.store(false);
    Wake();
    m_thread.join();
    if (m_listenWorked) {
        m_logWriter.WriteLog("tcpserverstop",
                             Format("Stopping TCP/IP server (port %d)", m_port.load()), 100, 0);
    }
}

void CBaseTCPIPServer::WriteClients(CVxBuffer& buffer) {
    std::lock_guard lock(m_clientLock);
    buffer.PutInt32(static_cast<int32_t>(m_clients.size()));
    for (const auto& client : m_clients) {
        client->Describe(buffer);
    }
}

bool CBaseTCPIPServer::TakeClientFlag() {
    std::lock_guard lock(m_clientLock);
    return std::any_of(m_clients.begin(), m_clients.end(),
                       [](const auto& client) { return client->TakeRenewalFlag(); });
}

size_t CBaseTCPIPServer::GetClientCount() {
    std::lock_guard lock(m_clientLock);
    return m_clients.size();
}

void CBaseTCPIPServer::Wake() {
    if (!m_wakePending.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeEvent.Get(), &one, sizeof one);
    }
}

void CBaseTCPIPServer::ThreadMain() {
    // Lets a stack overflow on this thread still be reported.
    CAlternateSignalStack signalStack;
    if (!Listen()) {
        m_running.store(false);
        return;
    }
    m_listenWorked = true;
    m_listening.store(true);
    try {
        Run();
    } catch (const std::exception& error) {
        // Retrying the step that threw could throw forever: the thread ends as after a failed
        // wait, and the owner's Stop finds it ended.
        m_logWriter.WriteLog("exception", std::string("TCP/IP-server: ") + error.what(), 10, 0);
    } catch (...) {
        m_logWriter.WriteLog("exception", "TCP/IP-server: unknown exception", 10, 0);
    }
    DeleteAllClients();
    CloseSocketGracefully(m_listenSocket);
    m_listening.store(false);
}

bool CBaseTCPIPServer::Listen() {
    const auto fail = [this](const char* format) {
        const std::string text = Format(format, errno);
        m_logWriter.WriteLog("tcpserver", text, 0, 0);
        DebugPrint("%s\r\n", text.c_str());
        CloseSocketGracefully(m_listenSocket);
        return false;
    };
    if (!m_wakeEvent.IsValid()) {
        errno = m_wakeEventError;
        return fail("Socket initialization failed: %d");
    }
    if (!OpenListenSocket(m_listenSocket)) {
        return fail("Socket initialization failed: %d");
    }
    uint16_t boundPort = 0;
    if (!BindToAnyAddress(m_listenSocket.Get(), static_cast<uint16_t>(m_port.load()), boundPort)) {
        return fail("Socket binding failed: %d");
    }
    if (listen(m_listenSocket.Get(), kListenBacklog) != 0) {
        return fail("Socket listing failed: %d");
    }
    m_port.store(boundPort);
    return true;
}

void CBaseTCPIPServer::Run() {
    std::vector<pollfd> fds;
    while (m_running.load() && Pass(fds)) {
    }
}

bool CBaseTCPIPServer::Pass(std::vector<pollfd>& fds) {
    // The server thread is the only writer of the client vector: it reads it without the lock.
    BeforePoll();
    const auto now = CClock::CounterNow();
    const bool accepting = now >= m_acceptResume;
    fds.resize(kFirstClientEntry + m_clients.size());
    fds[kWakeEntry] = {m_wakeEvent.Get(), POLLIN, 0};
    fds[kListenEntry] = {accepting ? m_listenSocket.Get() : -1, POLLIN, 0};
    for (size_t i = 0; i < m_clients.size(); ++i) {
        CBaseTCPIPSocket& client = *m_clients[i];
        // Data a client sends is never read, so readability is not watched (it would stay
        // set); the peer's close shows as POLLRDHUP or POLLHUP.
        const short events = static_cast<short>(POLLRDHUP | (client.IsQueueEmpty() ? 0 : POLLOUT));
        fds[kFirstClientEntry + i] = {client.GetSocket(), events, 0};
    }
    int timeout = -1;
    if (!accepting) {
        timeout = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(m_acceptResume - now).count());
    }
    if (poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) {
            return true;
        }
        DebugPrint("Error: select % d\r\n", errno);
        return false;
    }
    if (fds[kWakeEntry].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = read(m_wakeEvent.Get(), &count, sizeof count);
        m_wakePending.store(false);
    }
    if (!m_running.load()) {
        return false;
    }

    const auto looked = CClock::CounterNow();
    m_removed.assign(m_clients.size(), false);
    bool anyRemoved = false;
    for (size_t i = 0; i < m_clients.size(); ++i) {
        CBaseTCPIPSocket& client = *m_clients[i];
        const short revents = fds[kFirstClientEntry + i].revents;
        const int handle = client.GetSocket();
        if (!client.IsConnected()) {
            DebugPrint("Socket %d marked as closed\r\n", handle);
        } else if ((revents & (POLLERR | POLLNVAL)) != 0) {
            DebugPrint("Error: Socket %d marked with an error flag\r\n", handle);
        } else if ((revents & (POLLHUP | POLLRDHUP)) != 0) {
            DebugPrint("Warning: Socket %d detected as disconnected\r\n", handle);
        } else {
            if ((revents & POLLOUT) != 0) {
                client.SendQueued();
            }
            client.WatchReading(looked);
            continue;
        }
        m_removed[i] = true;
        anyRemoved = true;
    }
    if (anyRemoved) {
        RemoveClients();
    }
    if (accepting && (fds[kListenEntry].revents & POLLIN) != 0) {
        OnAccept();
    }
    return true;
}

void CBaseTCPIPServer::RemoveClients() {
    std::vector<std::unique_ptr<CBaseTCPIPSocket>> gone;
    {
        std::lock_guard lock(m_clientLock);
        std::vector<std::unique_ptr<CBaseTCPIPSocket>> kept;
        kept.reserve(m_clients.size());
        for (size_t i = 0; i < m_clients.size(); ++i) {
            (m_removed[i] ? gone : kept).push_back(std::move(m_clients[i]));
        }
        m_clients.swap(kept);
    }
    DebugPrint("Closing %d socket(s)\r\n", static_cast<int>(gone.size()));
    // The clients close their sockets here, outside the lock.
    gone.clear();
}

void CBaseTCPIPServer::DeleteAllClients() {
    std::vector<std::unique_ptr<CBaseTCPIPSocket>> gone;
    {
        std::lock_guard lock(m_clientLock);
        gone.swap(m_clients);
    }
}

void CBaseTCPIPServer::OnAccept() {
    uint32_t address = 0;
    const int socket = AcceptConnection(address);
    if (socket >= 0) {
        AddClient(std::make_unique<CBaseTCPIPSocket>(socket, address, m_name, m_logWriter));
    }
}

int CBaseTCPIPServer::AcceptConnection(uint32_t& address) {
    if (m_clients.size() >= static_cast<size_t>(std::max(m_maximumClients, 0)) &&
        !MakeRoom(CClock::CounterNow())) {
        return -1;
    }
    sockaddr_in peer{};
    CFileHandle socket = AcceptPending(peer);
    if (!socket.IsValid()) {
        return -1;
    }
    address = peer.sin_addr.s_addr;
    char text[256];
    std::snprintf(text, sizeof text, "Accepting connection (handle=0x%X, IP=%s) to %s",
                  static_cast<unsigned>(socket.Get()), FormatIpAddress(address).c_str(),
                  m_name.c_str());
    m_logWriter.WriteLog("connectionaccept", text, 100, 0);
    SetOption(socket.Get(), SOL_SOCKET, SO_KEEPALIVE, 0);
    // Records go out as soon as they are queued, not held back for a full segment.
    SetOption(socket.Get(), IPPROTO_TCP, TCP_NODELAY, 1);
    return socket.Release();
}

size_t CBaseTCPIPServer::AddClient(std::unique_ptr<CBaseTCPIPSocket> client) {
    std::lock_guard lock(m_clientLock);
    m_clients.push_back(std::move(client));
    return m_clients.size();
}

void CBaseTCPIPServer::PauseAccepting(std::chrono::milliseconds pause) {
    m_acceptResume = CClock::CounterNow() + pause;
}

bool CBaseTCPIPServer::MakeRoom(std::chrono::steady_clock::time_point now) {
    size_t idlest = m_clients.size();
    for (size_t i = 0; i < m_clients.size(); ++i) {
        const auto since = m_clients[i]->GetIdleSince();
        if (since && (idlest == m_clients.size() || *since < *m_clients[idlest]->GetIdleSince())) {
            idlest = i;
        }
    }
    if (idlest == m_clients.size()) {
        RefuseConnection();
        return false;
    }
    const auto due = *m_clients[idlest]->GetIdleSince() + kIdleClientLimit;
    if (now < due) {
        // The newcomer waits in the backlog until the client that reads nothing has had its
        // time; should it read meanwhile, the newcomer is refused then.
        m_acceptResume = due;
        return false;
    }
    std::unique_ptr<CBaseTCPIPSocket> idle;
    {
        std::lock_guard lock(m_clientLock);
        idle = std::move(m_clients[idlest]);
        m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(idlest));
    }
    char text[192];
    std::snprintf(text, sizeof text,
                  "Dropping client (handle=0x%x, IP=%s): it has read nothing for %d s and a new "
                  "client waits",
                  static_cast<unsigned>(idle->GetSocket()),
                  FormatIpAddress(idle->GetAddress()).c_str(),
                  static_cast<int>(kIdleClientLimit.count()));
    idle->LogSocket(text);
    return true;
}

void CBaseTCPIPServer::RefuseConnection() {
    sockaddr_in peer{};
    const CFileHandle socket = AcceptPending(peer);
    if (!socket.IsValid()) {
        return;
    }
    char text[192];
    std::snprintf(text, sizeof text, "Refusing connection (IP=%s) to %s: %d clients held",
                  FormatIpAddress(peer.sin_addr.s_addr).c_str(), m_name.c_str(), m_maximumClients);
    m_logWriter.WriteLog("connectionrefuse", text, 50, 0);
    // The socket closes here: the peer learns at once that it was not taken.
}

CFileHandle CBaseTCPIPServer::AcceptPending(sockaddr_in& peer) {
    socklen_t length = sizeof peer;
    CFileHandle socket(accept4(m_listenSocket.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!socket.IsValid() &&
        (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
        // The connection stays pending and the listen socket readable: rest instead of trying
        // again at once.
        PauseAccepting(kNoDescriptorPause);
    }
    return socket;
}
