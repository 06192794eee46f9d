#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class IProcessLauncher;

// Starts the timing server on this computer unless one runs on the console's data folder. A
// server runs while its program lock is held. A started server is waited for, polling every
// 100 ms and at most 10 s, until the lock is held and the server itself listens on its port,
// which takes connections; a server that stays silent is given up with a log line and start-up
// goes on. A server that ends while it is waited for failed, unless another server took the data
// folder first (two consoles starting at once), which then runs.
class LocalServerStarter {
public:
    static constexpr std::chrono::milliseconds kPollInterval{100};
    static constexpr std::chrono::milliseconds kMaxWait{10000};

    enum class Result { kAlreadyRunning, kStarted, kGaveUp, kFailed };

    struct Probes {
        std::function<bool()> isServerRunning;     // the program lock is held
        std::function<bool()> acceptsConnections;  // the server's port takes a connection
        // The started process (by id) has ended; it listens on the server's port. Another
        // program may hold the port, and then the started server cannot.
        std::function<bool(int64_t)> hasEnded;
        std::function<bool(int64_t)> listensOnPort;
        // Waits one poll interval (tests advance a manual clock instead).
        std::function<void(std::chrono::milliseconds)> pause;
    };

    LocalServerStarter(IProcessLauncher& launcher, Probes probes);

    // Starts the program (no shell; standard streams and session are the launcher's) with the
    // port as the server's connection port. kFailed with the reason in error.
    Result Start(const std::string& program, int port, std::string& error);

    // True while another process holds the lock file (a missing file: no server).
    static bool IsLockHeld(const std::string& lockPath);
    // True when a TCP connection to the loopback address's port is accepted.
    static bool AcceptsConnections(int port);

private:
    IProcessLauncher& m_launcher;
    Probes m_probes;
};
