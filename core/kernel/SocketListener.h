#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LinkSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class CLogItem;
class CZelMessageQueue;

// The connection service of a server process: a listening TCP socket and an accept thread that
// exchanges the kernel link handshake with every client and hands each accepted socket to the
// kernel thread (message 0x1001), which turns it into a process entry with its link.
//
// Handshakes run side by side on one thread that never blocks, each with its own deadline: a
// client that sends nothing, or only part of its handshake, is closed when its time is up and
// never keeps another from connecting. Clients are accepted as fast as they come: when an
// address already has its most handshakes in progress, or all addresses together have, the
// oldest of them (the likeliest to be silent) is closed to make room, so that silent sockets
// can neither fill the listen backlog nor crowd out a console that does speak. A client is
// closed so only after its grace: one accepted in the midst of a flood from its address is not
// closed by the flood before it could send its handshake. An address may hold more than its
// share while they are all within their grace, and the oldest past it are closed as soon as
// they are; while every place is held by a client within its grace, the listener accepts no
// more, and the others wait in the backlog.
// A client whose package word differs gets the own handshake and is then closed. While the
// process has its most links, a client is closed without it.
//
// Start and Stop are called by the kernel thread.
class CSocketListener {
public:
    static constexpr uint16_t kNewConnectionId = KernelMessageId::kNewConnection;
    // Handshakes in progress at most, from all addresses together and from one address.
    static constexpr size_t kMaxPendingHandshakes = 256;
    static constexpr size_t kMaxPendingPerAddress = 32;
    // Connections the system queues for the listener before it accepts them.
    static constexpr int kListenBacklog = 256;
    // Announced clients the kernel thread has not taken yet; while there are this many, the
    // listener accepts no more, so that a storm of connections waits in the backlog rather than
    // in the kernel's queue with a socket each (and the links of clients gone long ago).
    static constexpr int kMaxAnnouncedWaiting = 16;

    CSocketListener(CZelMessageQueue* kernel, const LinkSettings& settings);
    virtual ~CSocketListener();
    CSocketListener(const CSocketListener&) = delete;
    CSocketListener& operator=(const CSocketListener&) = delete;

    // Listens on all local addresses on the port (0: any free port) and starts the accept thread.
    // On failure the reason is put into `error` and the result is false.
    bool Start(uint16_t port, std::string& error);
    // Closes the listen socket and every handshake in progress, and waits for the accept
    // thread. Does nothing when not running.
    void Stop();

    // The kernel thread took an announced client (message 0x1001). Any thread.
    void AnnouncementTaken() { m_announced.fetch_sub(1, std::memory_order_relaxed); }

    bool IsRunning() const { return m_running.load(); }
    // The port listened on; 0 when not running.
    uint16_t GetPort() const { return m_port; }

private:
    struct PendingHandshake;

    using Clock = std::chrono::steady_clock;

    void AcceptThread();
    // Accepts every client waiting while there is room. The time before which no more may be
    // accepted (the process is out of descriptors, or every place is held by a client within
    // its grace); the clock's epoch when more may be accepted at once.
    Clock::time_point AcceptClients(std::vector<PendingHandshake>& pending);
    // Closes the oldest handshakes in progress of the address (of all addresses with 0) that
    // were accepted by `graceEnded`, until fewer than `limit` are left of it; true when fewer are.
    static bool MakeRoom(std::vector<PendingHandshake>& pending, uint32_t address, size_t limit,
                         Clock::time_point graceEnded);
    // Closes the oldest handshakes past their grace of every address that holds more than its
    // share. The time when the next handshake of an address still over its share passes its
    // grace; the clock's maximum when none is over.
    Clock::time_point TrimAddresses(std::vector<PendingHandshake>& pending) const;
    // Reads what the client sent; false when the entry is finished (handed on or closed).
    bool ReadHandshake(PendingHandshake& entry);
    void CompleteHandshake(PendingHandshake& entry);
    // The log line of a client refused because the process has its most links.
    void WriteRefusal(uint32_t address);
    void PostLogItem(CLogItem item);

    CZelMessageQueue* const m_kernel;
    const LinkSettings m_settings;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_announced{0};
    CFileHandle m_listenSocket;
    uint16_t m_port = 0;
    std::thread m_acceptThread;
};
