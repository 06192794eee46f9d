#pragma once

#include "core/foundation/FileHandle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Clients of a server's connection port on 127.0.0.1 as consoles open them: a TCP connection and
// the kernel link handshake of a console. Each client is a process of its own to the server.

// A connection to the port, or an invalid handle when none was made within the time.
CFileHandle ConnectToPort(uint16_t port, std::chrono::milliseconds within);
// A connection whose handshake the server answered within the time, or an invalid handle.
CFileHandle GreetedConnection(uint16_t port, uint32_t processId, std::chrono::milliseconds within);

// Clients that connect, exchange handshakes and close again in a loop, each on a thread of its
// own, until stopped or until a number of connections were made.
class LinkChurn {
public:
    LinkChurn(uint16_t port, int clients, int connections = -1);
    // Stops the clients and waits for them.
    ~LinkChurn();
    LinkChurn(const LinkChurn&) = delete;
    LinkChurn& operator=(const LinkChurn&) = delete;

    void Stop();
    // Waits until every client has ended: the connections were made, or Stop was called.
    void Join();
    // Connections made so far (connect, handshake answered, close). Any thread.
    int Made() const { return m_made.load(); }

private:
    void Client();

    const uint16_t m_port;
    const int m_connections;
    std::atomic<bool> m_going{true};
    std::atomic<int> m_made{0};
    std::atomic<uint32_t> m_nextProcess{1000};
    std::vector<std::thread> m_clients;
};
