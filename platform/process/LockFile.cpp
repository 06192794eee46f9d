#include "platform/process/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

CLockFile::~CLockFile() {
    Close();
}

int CLockFile::Open(const std::string& path) {
    Close();
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return m_fd >= 0 ? 0 : errno;
}

void CLockFile::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

bool CLockFile::TryLock(Mode mode) {
    if (m_fd < 0) {
        return false;
    }
    const int operation = (mode == Mode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int result;
    do {
        result = flock(m_fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool CLockFile::Lock(Mode mode, std::chrono::milliseconds timeout) {
    // flock has no time-out of its own; polling keeps the wait bounded without signals.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!TryLock(mode)) {
        if (m_fd < 0 || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CLockFile::Unlock() {
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
    }
}

bool CLockFile::IsLocked(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) {
        return false;
    }
    std::ifstream table("/proc/locks");
    if (!table) {
        // Without the table, a lock of our own that cannot be had tells.
        CLockFile probe;
        if (probe.Open(path) != 0 || probe.TryLock(Mode::kShared)) {
            return false;
        }
        return true;
    }
    // "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF", the device numbers in
    // hexadecimal; a waiting lock has "->" after the number.
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, kind, advice, access, pid, where;
        if (fields >> number >> kind >> advice >> access >> pid >> where && kind == "FLOCK" &&
            where == device) {
            return true;
        }
    }
    return false;
}
