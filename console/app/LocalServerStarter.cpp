/*
 * Launches a server process and polls the injected probes until the outcome is clear or the wait
 * runs out. Each round of Start first asks whether its own process has ended, because that decides
 * whose server a held lock stands for. The static functions check a lock file and a loopback port
 * directly.
 */
#include "console/app/LocalServerStarter.h"

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/process/LockFile.h"
#include "platform/ui/IProcessLauncher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LocalServerStarter::LocalServerStarter(IProcessLauncher& launcher, Probes probes)
    : m_launcher(launcher), m_probes(std::move(probes)) {}

LocalServerStarter::Result LocalServerStarter::Start(const std::string& program, int port,
                                                     std::string& error) {
    if (m_probes.isServerRunning()) {
        return Result::kAlreadyRunning;
    }
    const int64_t server =
        m_launcher.Start(program, {"--no-tray"},
                         {{"TRAMOX_CONNECTION_PORT", std::to_string(port)}}, error);
    // A process id of 0 means nothing was launched; the launcher was given error to fill.
    if (server == 0) {
        return Result::kFailed;
    }
    CClock& clock = CClock::Current();
    const int64_t startUs = clock.GetCounterTimeUs();
    const int64_t maxWaitUs =
        std::chrono::duration_cast<std::chrono::microseconds>(kMaxWait).count();
    while (clock.GetCounterTimeUs() - startUs < maxWaitUs) {
        if (m_probes.hasEnded(server)) {
            if (!m_probes.isServerRunning()) {
                error = "the program ended before it took connections on port " +
                        std::to_string(port);
                return Result::kFailed;
            }
            // The lock now belongs to another server. Until that one takes connections, polling
            // goes on within the same time limit.
            if (m_probes.acceptsConnections()) {
                return Result::kAlreadyRunning;
            }
        } else if (m_probes.isServerRunning() && m_probes.listensOnPort(server) &&
                   m_probes.acceptsConnections()) {
            return Result::kStarted;
        }
        m_probes.pause(kPollInterval);
    }
    // The count is in milliseconds, so 10000 is logged as 10 s. The launched process is left
    // running.
    DebugPrint("The local server did not answer within %d s; going on without waiting.\r\n",
               static_cast<int>(kMaxWait.count() / 1000));
    return Result::kGaveUp;
}

bool LocalServerStarter::IsLockHeld(const std::string& lockPath) {
    return CLockFile::IsLocked(lockPath);
}

bool LocalServerStarter::AcceptsConnections(int port) {
    // Close-on-exec keeps this descriptor out of programs launched meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}
