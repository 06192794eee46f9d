#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/FileHandle.h"

class CBaseTCPIPSocket;
class CVxBuffer;
class CVxLogWriter;

// A TCP server that feeds its clients from a thread of its own: it listens on a port, takes
// clients up to a limit, removes the ones that have gone, failed or fallen behind, and sends each
// client's queue whenever its socket can take data. The thread waits with poll (any number of
// descriptors) and sleeps while there is nothing to do; owners wake it when they queue.
//
// Client limit: a new connection is taken while fewer than the maximum clients are held. With
// the maximum reached, a client that has read nothing of what it was sent for kIdleClientLimit
// makes room for it: the newcomer waits in the backlog until then and the idle client is
// dropped. Without such a client the newcomer is closed at once, with a log line naming it.
//
// Threads: the owner's threads call Start, Stop, WriteClients, TakeClientFlag and the queuing
// operations of derived servers; the server thread accepts, removes and sends. Only the server
// thread changes the client vector, under the client lock; other threads read it under that
// lock. No socket I/O and no waiting is done under the client lock. A derived server calls Stop
// in its own destructor: the thread calls its OnAccept until then.
class CBaseTCPIPServer {
public:
    // How long a client that reads nothing keeps its place while a newcomer waits for one.
    static constexpr std::chrono::seconds kIdleClientLimit{30};

    // A stopped server; the log writer must outlive it.
    CBaseTCPIPServer(CVxLogWriter& logWriter, std::string name, int maximumClients);
    // Stops the server (deleting every client).
    virtual ~CBaseTCPIPServer();
    CBaseTCPIPServer(const CBaseTCPIPServer&) = delete;
    CBaseTCPIPServer& operator=(const CBaseTCPIPServer&) = delete;

    // Logs the start line and starts the server thread on the port (0 lets the system choose;
    // GetPort then tells which). Returns at once: whether the listen worked shows in the log
    // and in IsListening. Raises the process's open-file limit.
    // While the thread of an earlier start still runs, nothing else happens.
    void Start(int port);
    // Ends the server thread, which deletes every client and closes the listen socket, and
    // logs the stop line when the listen had worked. Returns at once when nothing runs.
    void Stop();

    // Under the client lock: the number of clients (32-bit), then each client's record.
    void WriteClients(CVxBuffer& buffer);
    // Under the client lock: reads and clears each client's renewal flag in order, stopping at
    // the first that was set; whether one was.
    bool TakeClientFlag();

    // The listening port (the one the system chose for port 0).
    int GetPort() const { return m_port.load(); }
    bool IsListening() const { return m_listening.load(); }
    bool IsRunning() const { return m_running.load(); }
    size_t GetClientCount();
    const std::string& GetName() const { return m_name; }

protected:
    // Takes one pending connection (the listen socket is readable). Server thread. The base
    // takes a client without a send queue.
    virtual void OnAccept();

    // Accepts one pending connection when the limit allows it, logs it and sets the socket's
    // options. Returns the socket (the caller takes it over) or -1; the peer's address goes to
    // `address` (network byte order). Server thread.
    int AcceptConnection(uint32_t& address);
    // Appends the client under the client lock; returns the number of clients now held.
    // Server thread.
    size_t AddClient(std::unique_ptr<CBaseTCPIPSocket> client);
    // Leaves pending connections waiting for a while; sending goes on meanwhile. Server thread.
    void PauseAccepting(std::chrono::milliseconds pause);
    // Makes the server thread look at the clients' queues again. Any thread; cheap when the
    // thread has not yet seen the previous call.
    void Wake();

    CVxLogWriter& GetLogWriter() { return m_logWriter; }
    // Called by the server thread at the start of every pass, before the clients' queues are
    // looked at. The base does nothing.
    virtual void BeforePoll() {}

    // Guards m_clients. Taken before any client's own lock, never after it.
    std::mutex m_clientLock;
    // In order of acceptance; changed only by the server thread, under m_clientLock.
    std::vector<std::unique_ptr<CBaseTCPIPSocket>> m_clients;

private:
    void ThreadMain();
    bool Listen();
    void Run();
    // One wait and what follows it; false when the loop is to end.
    bool Pass(std::vector<struct pollfd>& fds);
    // With the maximum held: drops the client that has read nothing for kIdleClientLimit, so
    // that the pending connection is taken (true). Otherwise leaves the connection pending until
    // an idle client's time is up, or refuses it when every client reads (false).
    bool MakeRoom(std::chrono::steady_clock::time_point now);
    // Takes the pending connection, logs it with its peer and closes it.
    void RefuseConnection();
    // Takes one pending connection; an invalid handle when there was none to take.
    CFileHandle AcceptPending(struct sockaddr_in& peer);
    // Removes the clients marked in m_removed.
    void RemoveClients();
    void DeleteAllClients();

    CVxLogWriter& m_logWriter;
    const std::string m_name;
    const int m_maximumClients;
    std::atomic<int> m_port{0};
    std::atomic<bool> m_listening{false};
    std::atomic<bool> m_running{false};

    std::mutex m_lifecycle;       // serialises Start and Stop
    std::thread m_thread;         // guarded by m_lifecycle
    bool m_listenWorked = false;  // written by the thread, read after joining it

    CFileHandle m_listenSocket;  // server thread only
    CFileHandle m_wakeEvent;     // an eventfd; written by Wake, read by the server thread
    const int m_wakeEventError;  // why there is no wake event (the server can't listen then)
    std::atomic<bool> m_wakePending{false};
    std::chrono::steady_clock::time_point m_acceptResume{};  // server thread only
    std::vector<bool> m_removed;  // server thread only: kept between passes for its room
};
