#include "server/app/ServerInstanceLock.h"

#include "core/foundation/Package.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string LockPath(const CPackage& package, const std::string& name) {
    return package.GetRunFolder() + name + ".lock";
}

// A folder's path without a trailing separator.
std::filesystem::path FolderPath(const std::string& text) {
    std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    return path.has_filename() ? path : path.parent_path();
}

// Makes the folder and the folders above it that are missing; false with a text that names the
// first folder that could not be made and why (no right to write, a read-only file system, a
// file in the way), rather than the lock file that then cannot be opened in it.
bool MakeFolders(const std::filesystem::path& folder, const std::filesystem::path& dataFolder,
                 std::string& failure) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        std::error_code error;
        if (std::filesystem::is_directory(made, error)) {
            continue;
        }
        std::string reason;
        if (std::filesystem::exists(made, error)) {
            reason = "a file is in its place";
        } else if (!std::filesystem::create_directory(made, error) && error) {
            reason = error.message();
        } else {
            continue;
        }
        failure = made == dataFolder
                      ? "The data folder " + made.string() + " cannot be created: " + reason + "."
                      : "The data folder " + dataFolder.string() + " cannot be used: the folder " +
                            made.string() + " cannot be created: " + reason + ".";
        return false;
    }
    return true;
}

}  // namespace

std::string CServerInstanceLock::ProgramLockPath(const CPackage& package) {
    return LockPath(package, package.GetProgramObjectName(0));
}

CServerInstanceLock::Result CServerInstanceLock::Acquire(const CPackage& package) {
    Release();
    if (!MakeFolders(FolderPath(package.GetRunFolder()), FolderPath(package.GetPath(1)),
                     m_failure)) {
        return Result::kFailed;
    }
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
