#include "platform/process/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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
