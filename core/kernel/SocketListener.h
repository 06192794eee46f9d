#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LinkSettings.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class CZelMessageQueue;

// The connection service of a server process: a listening TCP socket and an accept thread that
// exchanges the kernel link handshake with every client and hands each accepted socket to the
// kernel thread (message 0x1001), which turns it into a process entry with its link.
//
// Handshakes run side by side, each with its own deadline: a client that sends nothing, or only
// part of its handshake, is closed when its time is up and never keeps another from connecting.
// A client whose package word differs gets the own handshake and is then closed.
//
// Start and Stop are called by the kernel thread.
class CSocketListener {
public:
    static constexpr uint16_t kNewConnectionId = KernelMessageId::kNewConnection;
    // Handshakes in progress at most; further clients wait in the listen backlog.
    static constexpr size_t kMaxPendingHandshakes = 64;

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

    bool IsRunning() const { return m_running.load(); }
    // The port listened on; 0 when not running.
    uint16_t GetPort() const { return m_port; }

private:
    struct PendingHandshake;

    void AcceptThread();
    void AcceptClients(std::vector<PendingHandshake>& pending);
    // Reads what the client sent; false when the entry is finished (handed on or closed).
    bool ReadHandshake(PendingHandshake& entry);
    void CompleteHandshake(PendingHandshake& entry);

    CZelMessageQueue* const m_kernel;
    const LinkSettings m_settings;
    std::atomic<bool> m_running{false};
    CFileHandle m_listenSocket;
    uint16_t m_port = 0;
    std::thread m_acceptThread;
};
