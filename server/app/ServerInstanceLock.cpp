#include "server/app/ServerInstanceLock.h"

#include "core/foundation/Package.h"

#include <cstring>

namespace {

std::string LockPath(const CPackage& package, const std::string& name) {
    return package.GetRunFolder() + name + ".lock";
}

}  // namespace

std::string CServerInstanceLock::ProgramLockPath(const CPackage& package) {
    return LockPath(package, package.GetProgramObjectName(0));
}

CServerInstanceLock::Result CServerInstanceLock::Acquire(const CPackage& package) {
    Release();
    const std::string programPath = ProgramLockPath(package);
    if (const int error = m_program.Open(programPath); error != 0) {
        m_failure = "Cannot open " + programPath + ": " + std::strerror(error);
        return Result::kFailed;
    }
    if (!m_program.TryLock(CLockFile::Mode::kExclusive)) {
        m_program.Close();
        return Result::kAlreadyRunning;
    }
    const std::string mutexPath = LockPath(package, package.GetMutexName());
    if (const int error = m_mutex.Open(mutexPath); error != 0) {
        m_failure = "Cannot open " + mutexPath + ": " + std::strerror(error);
        Release();
        return Result::kFailed;
    }
    // Only the program lock decides; the mutex lock is shared so that nothing waits on it.
    m_mutex.TryLock(CLockFile::Mode::kShared);
    return Result::kAcquired;
}

void CServerInstanceLock::Release() {
    m_mutex.Unlock();
    m_mutex.Close();
    m_program.Unlock();
    m_program.Close();
}
