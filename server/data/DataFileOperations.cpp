/*
 * Hands each file operation straight to its POSIX call; only Open, which adds a flag, and
 * FreeSpace, which works out a figure, do more. Results and errno reach the caller unchanged, so
 * repeating an interrupted call and continuing after a short read or write is the caller's work.
 * The class holds no data, so one static object serves the whole process.
 */
#include "server/data/DataFileOperations.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

CDataFileOperations::~CDataFileOperations() = default;

CDataFileOperations& CDataFileOperations::System() {
    static CDataFileOperations system;
    return system;
}

int CDataFileOperations::Open(const std::string& path, int flags, mode_t mode) {
    // The added flag closes the descriptor on exec, so a program started by the server does not
    // inherit open data files.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

ssize_t CDataFileOperations::Read(int fd, void* data, size_t size) {
    return ::read(fd, data, size);
}

ssize_t CDataFileOperations::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int CDataFileOperations::Sync(int fd) {
    return ::fsync(fd);
}

int CDataFileOperations::Close(int fd) {
    return ::close(fd);
}

int CDataFileOperations::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int CDataFileOperations::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int CDataFileOperations::Stat(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info);
}

int CDataFileOperations::Chmod(const std::string& path, mode_t mode) {
    return ::chmod(path.c_str(), mode);
}

ssize_t CDataFileOperations::ReadAt(int fd, void* data, size_t size, off_t offset) {
    return ::pread(fd, data, size, offset);
}

ssize_t CDataFileOperations::WriteAt(int fd, const void* data, size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int CDataFileOperations::DataSync(int fd) {
    return ::fdatasync(fd);
}

int CDataFileOperations::Truncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}

int CDataFileOperations::FreeSpace(const std::string& folder, uint64_t& bytes) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return -1;
    }
    // Widened before the multiplication so that the product is formed in 64 bits: 2,000,000 blocks
    // of 4096 bytes give 8,192,000,000.
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return 0;
}

int CDataFileOperations::FileStat(int fd, struct stat& info) {
    return ::fstat(fd, &info);
}
