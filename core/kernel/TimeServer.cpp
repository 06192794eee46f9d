/*
 * Runs a small TCP service that hands out this machine's clock, and holds the asking side that
 * adopts the clock of another machine. Start binds, listens and launches the accept thread, which
 * answers connections one after another until Stop clears m_running. SyncWithServer goes through
 * QueryTime, which reads the same 20 bytes that Answer writes, so the offsets and byte orders in
 * those two methods must change together. The listen socket and m_running are shared between the
 * calling thread and the accept thread.
 */
#include "core/kernel/TimeServer.h"

#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/SocketFunctions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kBacklog = 10;
constexpr int kAcceptPollMs = 1000;
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int64_t kHalfSecondUs = 500'000;

// Fills the bytes from the last one back, so 0x01020304 is stored as 01 02 03 04 whatever the byte
// order of the machine.
void PutBigEndian32(uint8_t* target, uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        target[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

void PutLittleEndian64(uint8_t* target, int64_t value) {
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        target[i] = static_cast<uint8_t>(bits);
        bits >>= 8;
    }
}

// Starts at the highest byte, source[7], and shifts it up as the lower ones follow. The work is
// done unsigned; the final cast brings back negative values, which a time-zone bias can have.
int64_t GetLittleEndian64(const uint8_t* source) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | source[i];
    }
    return static_cast<int64_t>(bits);
}

}  // namespace

CTimeServer::CTimeServer(uint16_t port) : m_port(port) {}

CTimeServer::~CTimeServer() {
    Stop();
}

uint32_t CTimeServer::Rfc868Seconds(int64_t clockUs) {
    int64_t seconds = clockUs / kMicrosecondsPerSecond;
    // At 1,500,000 us the remainder is exactly 500,000 and the result stays at 1 second; 1,500,001
    // us gives 2.
    if (clockUs % kMicrosecondsPerSecond > kHalfSecondUs) {
        ++seconds;
    }
    return static_cast<uint32_t>(seconds + kSecondsFrom1900To1970);
}

bool CTimeServer::Start(std::string& error) {
    if (m_running.load()) {
        return true;
    }
    if (!OpenListenSocket(m_listenSocket)) {
        error = "Could not start the Time Server: creating a new socket failed";
        return false;
    }
    if (!BindToAnyAddress(m_listenSocket.Get(), m_port, m_listenPort)) {
        // Saved first, because closing the socket may overwrite errno.
        const int errorNumber = errno;
        CloseSocketGracefully(m_listenSocket);
        char text[128];
        std::snprintf(text, sizeof text,
                      "Could not start the Time Server on port %d: bind failed, error %d",
                      static_cast<int>(m_port), errorNumber);
        error = text;
        return false;
    }
    DebugPrint("   - Time-synchronization service started on port %d (RFC 868).\r\n",
               static_cast<int>(m_listenPort));
    if (listen(m_listenSocket.Get(), kBacklog) != 0) {
        CloseSocketGracefully(m_listenSocket);
        // The bind has already stored a port here; without the reset GetPort would name a port
        // nobody listens on.
        m_listenPort = 0;
        error = "Could not start the Time Server: start listening on the socket failed";
        return false;
    }
    // Set before the thread exists: AcceptThread tests the flag at once and would end if it still
    // read false.
    m_running.store(true);
    m_acceptThread = std::thread(&CTimeServer::AcceptThread, this);
    return true;
}

void CTimeServer::Stop() {
    // The exchange lets one caller through to the shutdown; a repeated Stop, such as the one in
    // the destructor, returns here.
    if (!m_running.exchange(false)) {
        return;
    }
    StopAcceptThread(m_listenSocket, m_acceptThread);
    m_listenPort = 0;
    DebugPrint("   - Time-synchronization service stopped.\r\n");
}

void CTimeServer::AcceptThread() {
    while (m_running.load()) {
        short revents = 0;
        // A time-out or an error leads back to the test of m_running. The one-second limit keeps
        // an idle thread from sleeping through a stop.
        if (PollSocket(m_listenSocket.Get(), POLLIN, kAcceptPollMs, revents) <= 0) {
            continue;
        }
        CFileHandle connection(accept4(m_listenSocket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.IsValid()) {
            Answer(connection);
        }
    }
}

void CTimeServer::Answer(CFileHandle& connection) {
    const int off = 0;
    setsockopt(connection.Get(), SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off);
    // With lingering off, close does not block on unsent data. Clients are served one at a time,
    // so a slow one would otherwise hold up the next.
    const linger noLinger{0, 0};
    setsockopt(connection.Get(), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);

    CClock& clock = CClock::Current();
    const int64_t clockUs = clock.GetClockTimeUs();
    const int64_t biasUs = clock.GetTimeZoneBiasUs();
    std::array<uint8_t, kReplySize> reply{};
    PutBigEndian32(reply.data(), Rfc868Seconds(clockUs));
    PutLittleEndian64(reply.data() + 4, clockUs);
    PutLittleEndian64(reply.data() + 12, biasUs);
    // Twenty bytes fit into any fresh connection's buffer; a client is never waited for.
    send(connection.Get(), reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    CloseSocketGracefully(connection);
}

bool CTimeServer::QueryTime(uint32_t address, int64_t& clockUs, int64_t& biasUs,
                            uint32_t& roundTripMs) {
    CFileHandle connection(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection.IsValid()) {
        return false;
    }
    CClock& clock = CClock::Current();
    const int64_t startUs = clock.GetCounterTimeUs();
    roundTripMs = 0;
    static const std::atomic<bool> kNeverCancelled{false};
    // One deadline covers both steps: if connecting takes 1,500 of the default 2,000 ms, 500 ms
    // are left for the reply. The socket is non-blocking so that neither step can outlast it.
    const auto deadline = std::chrono::steady_clock::now() + m_queryTimeout;
    std::array<uint8_t, kReplySize> reply{};
    const bool answered = ConnectBefore(connection.Get(), address, m_port, deadline, m_queryTimeout,
                                        kNeverCancelled) &&
                          ReceiveBefore(connection.Get(), reply.data(), reply.size(), deadline,
                                        m_queryTimeout, kNeverCancelled);
    CloseSocketGracefully(connection);
    if (!answered) {
        return false;
    }
    // The seconds of the first four bytes say nothing that the microseconds don't.
    clockUs = GetLittleEndian64(reply.data() + 4);
    biasUs = GetLittleEndian64(reply.data() + 12);
    roundTripMs = static_cast<uint32_t>((clock.GetCounterTimeUs() - startUs) / 1000);
    // Half the round trip in microseconds: 40 ms adds 40 * 500 = 20,000. The trip includes the
    // connect and has been cut to whole milliseconds.
    clockUs += int64_t{roundTripMs} * 500;
    return true;
}

uint32_t CTimeServer::SyncWithServer(uint32_t address) {
    CPackage* package = CPackage::Current();
    int64_t clockUs = 0;
    int64_t biasUs = 0;
    uint32_t roundTripMs = 0;
    if (package == nullptr || !QueryTime(address, clockUs, biasUs, roundTripMs)) {
        return 0;
    }
    // Clock plus bias gives universal time. The package receives its distance from the local
    // counter, not the time itself: server time 5,000,000 at counter 2,000,000 gives an offset of
    // 3,000,000.
    const int64_t serverTimeUs = clockUs + biasUs;
    package->SetSharedClock(serverTimeUs - package->GetCounterTimeUs(), biasUs);
    return static_cast<uint32_t>(serverTimeUs / kMicrosecondsPerSecond);
}
