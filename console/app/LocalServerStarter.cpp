#include "console/app/LocalServerStarter.h"

#include "core/foundation/Clock.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/process/LockFile.h"
#include "platform/ui/IProcessLauncher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

LocalServerStarter::LocalServerStarter(IProcessLauncher& launcher, Probes probes)
    : m_launcher(launcher), m_probes(std::move(probes)) {}

LocalServerStarter::Result LocalServerStarter::Start(const std::string& program, int port,
                                                     std::string& error) {
    if (m_probes.isServerRunning()) {
        return Result::kAlreadyRunning;
    }
    if (!m_launcher.Start(program, {"--no-tray"},
                          {{"TRAMOX_CONNECTION_PORT", std::to_string(port)}}, error)) {
        return Result::kFailed;
    }
    CClock& clock = CClock::Current();
    const int64_t startUs = clock.GetCounterTimeUs();
    const int64_t maxWaitUs =
        std::chrono::duration_cast<std::chrono::microseconds>(kMaxWait).count();
    while (clock.GetCounterTimeUs() - startUs < maxWaitUs) {
        if (m_probes.isServerRunning() && m_probes.acceptsConnections()) {
            return Result::kStarted;
        }
        m_probes.pause(kPollInterval);
    }
    DebugPrint("The local server did not answer within %d s; going on without waiting.\r\n",
               static_cast<int>(kMaxWait.count() / 1000));
    return Result::kGaveUp;
}

bool LocalServerStarter::IsLockHeld(const std::string& lockPath) {
    std::error_code missing;
    if (!std::filesystem::exists(lockPath, missing)) {
        return false;
    }
    CLockFile lock;
    if (lock.Open(lockPath) != 0) {
        return false;
    }
    const bool free = lock.TryLock(CLockFile::Mode::kShared);
    if (free) {
        lock.Unlock();
    }
    return !free;
}

bool LocalServerStarter::AcceptsConnections(int port) {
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
