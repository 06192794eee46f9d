/*
 * Replaces a file through a temporary one beside it, in the order Open, Write as often as needed,
 * Commit. Open, the destructor and a failed Commit all use Abandon to close and remove a temporary
 * file that is still there. After a failed Write the caller must abandon, since Commit does not
 * look back at earlier results.
 */
#include "core/foundation/AtomicFileWriter.h"

#include "core/foundation/FileFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

namespace {

constexpr int kNameAttempts = 16;

std::string TemporaryName(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const auto clock = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return "." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(clock % 1000000007ULL);
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

CAtomicFileWriter::~CAtomicFileWriter() {
    Abandon();
}

bool CAtomicFileWriter::Open(const std::filesystem::path& path, Access access) {
    Abandon();
    // A path that ends in a slash has no file name and is refused as a folder.
    if (path.filename().empty()) {
        errno = EISDIR;
        return false;
    }
    m_path = path;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // A rename cannot cross file systems, hence the target's own folder.
        std::filesystem::path candidate = path.parent_path() / TemporaryName(path);
        // An owner-only file is never readable by others, not even before its first byte.
        const mode_t createMode = access == Access::OwnerOnly ? 0600 : 0666;
        // O_EXCL refuses a name already in use, and only that error leads to another attempt.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd >= 0) {
            m_file.Reset(fd);
            m_temporaryPath = std::move(candidate);
            struct stat old {};
            // The umask may have cleared bits of createMode, so the mode is set again. The mask
            // drops the file type: 0100644 becomes 0644.
            if (access == Access::OwnerOnly) {
                fchmod(fd, 0600);
            } else if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
                fchmod(fd, old.st_mode & 07777);
            }
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool CAtomicFileWriter::Write(const void* data, size_t size) {
    if (!m_file.IsValid()) {
        errno = EBADF;
        return false;
    }
    return WriteAllBytes(m_file.Get(), data, size);
}

bool CAtomicFileWriter::Commit() {
    if (!m_file.IsValid()) {
        errno = EBADF;
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content. Release gives up the descriptor, so Abandon does not close it a second
    // time.
    if (fsync(m_file.Get()) != 0 || close(m_file.Release()) != 0) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    // The temporary name no longer exists, so a later Abandon must not try to remove it.
    m_temporaryPath.clear();
    SyncFolder(m_path.parent_path());
    return true;
}

void CAtomicFileWriter::Abandon() {
    // Closing and unlinking may change errno, which the caller still needs for the first failure.
    const int error = errno;
    m_file.Reset();
    if (!m_temporaryPath.empty()) {
        unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
    errno = error;
}
