#pragma once

#include "core/foundation/FileHandle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

// Both ends of the agreement on one clock between the machines of an event. The data server
// runs a small TCP time service in the form of RFC 868: every connection gets 20 bytes at once
// (the clock in seconds since 1900, big-endian, then the clock in microseconds and the time-zone
// bias in microseconds, little-endian) and is closed. A console on another computer asks it for
// the server's clock and sets the shared clock of its machine from the answer.
//
// Threads: Start, Stop, QueryTime and SyncWithServer are called by the kernel thread; the
// service answers on an accept thread of its own.
class CTimeServer {
public:
    static constexpr size_t kReplySize = 20;
    // Seconds from 1 January 1900 to 1 January 1970.
    static constexpr int64_t kSecondsFrom1900To1970 = 2'208'988'800;
    // The longest a query may keep the kernel thread: connecting and reading together.
    static constexpr std::chrono::milliseconds kDefaultQueryTimeout{2000};

    // port: the time service port (CPackage::GetTimeServicePort) that the service listens on
    // and queries go to; a service started on port 0 listens on a free port (GetPort).
    explicit CTimeServer(uint16_t port);
    virtual ~CTimeServer();
    CTimeServer(const CTimeServer&) = delete;
    CTimeServer& operator=(const CTimeServer&) = delete;

    // Listens on all local addresses and starts answering. On failure the reason goes into
    // `error` and the result is false.
    bool Start(std::string& error);
    // Closes the listen socket and waits for the accept thread. Does nothing when not running.
    void Stop();
    // The port listened on; 0 when not running.
    uint16_t GetPort() const { return m_listenPort; }

    // Before a query: how long it may take.
    void SetQueryTimeout(std::chrono::milliseconds timeout) { m_queryTimeout = timeout; }
    // Asks the service at the IPv4 address (network byte order): the server's clock, advanced by
    // half the round trip, and its time-zone bias, both in microseconds, and the round trip in
    // milliseconds. False when no complete answer came within the query time-out.
    bool QueryTime(uint32_t address, int64_t& clockUs, int64_t& biasUs, uint32_t& roundTripMs);
    // Sets the shared clock of this computer to the server's: from then on every process of the
    // product here runs on it. The server's universal time in whole seconds; 0 when the query
    // failed.
    uint32_t SyncWithServer(uint32_t address);

    // The first four bytes of the reply: the clock rounded to whole seconds (half a second
    // exactly rounds down) and counted from 1900, kept to 32 bits.
    static uint32_t Rfc868Seconds(int64_t clockUs);

private:
    void AcceptThread();
    void Answer(CFileHandle& connection);

    const uint16_t m_port;
    std::chrono::milliseconds m_queryTimeout = kDefaultQueryTimeout;
    CFileHandle m_listenSocket;
    uint16_t m_listenPort = 0;
    std::atomic<bool> m_running{false};
    std::thread m_acceptThread;
};
