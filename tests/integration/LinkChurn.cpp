/*
 * Plays consoles that connect to a server's port, exchange handshakes and close again. Each thread
 * of LinkChurn loops over GreetedConnection, which builds on ConnectToPort, and the threads share
 * atomic counters for process ids and finished connections. Stop only clears a flag, and Join
 * waits for the threads to see it.
 */
#include "tests/integration/LinkChurn.h"

#include "core/kernel/LinkHandshake.h"
#include "core/kernel/SocketFunctions.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network byte order
constexpr uint32_t kPackageWord = 0x04010000;
constexpr uint8_t kProductNumber = 22;
constexpr int32_t kConsoleKind = 3;
constexpr auto kTick = 50ms;
const std::atomic<bool> kNeverCancelled{false};

LinkHandshake ConsoleHandshake(uint32_t processId) {
    LinkHandshake handshake;
    handshake.packageWord = kPackageWord;
    handshake.productNumber = kProductNumber;
    handshake.processKind = kConsoleKind;
    handshake.computerId = 0x0000605040302010;
    handshake.processId = processId;
    handshake.hostName = "churn";
    return handshake;
}

}  // namespace

CFileHandle ConnectToPort(uint16_t port, std::chrono::milliseconds within) {
    CFileHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsValid() || !ConnectBefore(socket.Get(), kLoopback, port, Clock::now() + within,
                                            kTick, kNeverCancelled)) {
        return CFileHandle();
    }
    return socket;
}

CFileHandle GreetedConnection(uint16_t port, uint32_t processId, std::chrono::milliseconds within) {
    // Taken before connecting, so both steps share one limit: if connecting takes 2 of 5 seconds,
    // 3 are left for the handshake.
    const auto deadline = Clock::now() + within;
    CFileHandle socket = ConnectToPort(port, within);
    const LinkHandshake::Bytes own = ConsoleHandshake(processId).Encode();
    LinkHandshake::Bytes answer{};
    if (!socket.IsValid() ||
        !SendBefore(socket.Get(), own.data(), own.size(), deadline, kTick, kNeverCancelled) ||
        !ReceiveBefore(socket.Get(), answer.data(), answer.size(), deadline, kTick,
                       kNeverCancelled) ||
        LinkHandshake::Decode(answer).packageWord != kPackageWord) {
        return CFileHandle();
    }
    return socket;
}

LinkChurn::LinkChurn(uint16_t port, int clients, int connections)
    : m_port(port), m_connections(connections) {
    for (int i = 0; i < clients; ++i) {
        m_clients.emplace_back(&LinkChurn::Client, this);
    }
}

LinkChurn::~LinkChurn() {
    // Must come before Join, since clients without a connection limit end only once the flag is
    // cleared.
    Stop();
    Join();
}

void LinkChurn::Stop() {
    m_going.store(false);
}

void LinkChurn::Join() {
    for (std::thread& client : m_clients) {
        if (client.joinable()) {
            client.join();
        }
    }
}

void LinkChurn::Client() {
    // The limit can be passed slightly: with 9 of 10 made, four clients may all enter and end at
    // 13. A negative limit means no limit.
    while (m_going.load() && (m_connections < 0 || m_made.load() < m_connections)) {
        // The handle is a temporary, gone before the count rises. A failed attempt uses up a
        // process id but is not counted.
        if (GreetedConnection(m_port, m_nextProcess.fetch_add(1), 5s).IsValid()) {
            m_made.fetch_add(1);
        }
    }
}
