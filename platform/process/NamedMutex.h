#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "platform/process/LockFile.h"

// A mutex that the processes of one machine share by the path of its lock file, and that also
// keeps the threads of this process apart. Any thread may call every method.
class CNamedMutex {
public:
    // Creates the lock file when it is missing. Returns 0 or the system's error.
    int Open(const std::string& path);

    bool Lock(std::chrono::milliseconds timeout);
    bool TryLock();
    void Unlock();

    bool IsOpen() const { return m_file.IsOpen(); }

private:
    std::mutex m_threads;
    CLockFile m_file;  // locked only by the thread that holds m_threads
};
