#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/foundation/FileHandle.h"
#include "feeds/transport/ReadWatch.h"

class CVxBuffer;
class CVxLogWriter;

// One accepted client of a TCP feed server (CBaseTCPIPServer). The server's thread creates it,
// sends to it and deletes it; other threads reach it only through the server, under the
// server's client lock. Its socket never blocks, so a client that takes no data holds up no one.
// The server never reads what a client sends.
class CBaseTCPIPSocket {
public:
    // Takes over the connected socket; the address is the peer's IPv4 address in network byte
    // order, the server name and log writer are those of the accepting server.
    CBaseTCPIPSocket(int socket, uint32_t address, std::string serverName, CVxLogWriter& logWriter);
    // Logs the removal and closes the socket gracefully. Server thread.
    virtual ~CBaseTCPIPSocket();
    CBaseTCPIPSocket(const CBaseTCPIPSocket&) = delete;
    CBaseTCPIPSocket& operator=(const CBaseTCPIPSocket&) = delete;

    // Sends what is queued, as much as the socket takes without blocking. Called on the server
    // thread when the socket can take data and IsQueueEmpty is false, without the client lock.
    // A client has nothing to send; returns 0.
    virtual int SendQueued();
    // Writes the client record: host name (empty), port (0), peer address, socket handle, bytes
    // queued and bytes sent. Called under the server's client lock.
    virtual void Describe(CVxBuffer& buffer);
    // Whether nothing waits to be sent. Any thread.
    virtual bool IsQueueEmpty();

    // A log line under the category "socket" (priority 100). Any thread.
    void LogSocket(const std::string& text);

    // Cleared when sending failed or the client is to be dropped; the server then removes the
    // client on its next pass. Any thread.
    bool IsConnected() const { return m_connected.load(); }
    void MarkClosed() { m_connected.store(false); }
    // Reads and clears the renewal flag. Any thread.
    bool TakeRenewalFlag() {
        // Looked at on every step for every client: the write only when it is set.
        return m_renewal.load(std::memory_order_relaxed) && m_renewal.exchange(false);
    }

    // Server thread: looks, at most once a second, whether the peer reads what it is sent.
    void WatchReading(std::chrono::steady_clock::time_point now) {
        m_readWatch.Sample(m_socket.Get(), m_bytesSent.load(), now);
    }
    // Server thread: since when the peer has read nothing of what it was sent; empty while it
    // reads.
    std::optional<std::chrono::steady_clock::time_point> GetIdleSince() const {
        return m_readWatch.GetIdleSince();
    }

    int GetSocket() const { return m_socket.Get(); }
    uint32_t GetAddress() const { return m_address; }
    const std::string& GetServerName() const { return m_serverName; }

protected:
    // The six fields of the client record that every client writes.
    void WriteClientRecord(CVxBuffer& buffer);

    // Guards the send queue of a derived client. Taken after the server's client lock, never
    // before it.
    std::mutex m_lock;
    // Set by derived clients that want their owner to renew something for them.
    std::atomic<bool> m_renewal{false};
    std::atomic<int64_t> m_bytesSent{0};
    std::atomic<int64_t> m_bytesQueued{0};
    std::atomic<int64_t> m_bytesSinceSample{0};

private:
    CFileHandle m_socket;
    const uint32_t m_address;
    const std::string m_serverName;
    CVxLogWriter& m_logWriter;
    std::atomic<bool> m_connected{true};
    CReadWatch m_readWatch;  // server thread only
};
