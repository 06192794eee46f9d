#pragma once

#include "platform/process/LockFile.h"

#include <string>

class CPackage;

// Keeps one server per data folder. The program lock ("Zel_<product>_PROGRAM0.lock" in the data
// folder's run folder) is held exclusively for the server's life; a console tests it to learn
// whether a server runs on its data folder. The mutex lock ("Zel_<product>_MUTEX.lock") only
// marks the running program. Both are advisory locks that the system drops when the process
// ends, so a killed server never blocks the next start.
class CServerInstanceLock {
public:
    enum class Result { kAcquired, kAlreadyRunning, kFailed };

    CServerInstanceLock() = default;
    CServerInstanceLock(const CServerInstanceLock&) = delete;
    CServerInstanceLock& operator=(const CServerInstanceLock&) = delete;

    // Takes both locks in the run folder of the package's data folder. kFailed when a lock file
    // cannot be created (the reason in GetFailure).
    Result Acquire(const CPackage& package);
    // Releases both locks (also done by the destructor).
    void Release();

    const std::string& GetFailure() const { return m_failure; }
    // The path of the program lock of the package's data folder.
    static std::string ProgramLockPath(const CPackage& package);

private:
    CLockFile m_program;
    CLockFile m_mutex;
    std::string m_failure;
};
