#pragma once

#include <chrono>
#include <string>

// An advisory lock on a file, held by this process until it is released or the process ends (so
// a crashed holder never leaves it locked). It does not keep the threads of one process apart.
class CLockFile {
public:
    enum class Mode { kShared, kExclusive };

    CLockFile() = default;
    ~CLockFile();
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;

    // Creates the file when it is missing. Returns 0 or the system's error.
    int Open(const std::string& path);
    void Close();

    bool TryLock(Mode mode);
    // Waits at most the time-out for the lock.
    bool Lock(Mode mode, std::chrono::milliseconds timeout);
    void Unlock();

    bool IsOpen() const { return m_fd >= 0; }

    // True while a process holds a lock on the file, read from the system's table of locks: it
    // takes no lock, so that a process taking the lock without waiting at that moment is not
    // turned away. False for a missing file.
    static bool IsLocked(const std::string& path);

private:
    int m_fd = -1;
};
