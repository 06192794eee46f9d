#pragma once

#include "server/data/DataFileOperations.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The system's file calls with chosen failures: an open of a path that ends with the given
// suffix fails, writes stop short or fail with an errno after some bytes, a sync or rename
// fails. Every failure sets errno as the system would.
class FaultyFileOperations : public CDataFileOperations {
public:
    std::string failOpenSuffix;  // an open of a path ending so fails with openErrno
    int openErrno = EACCES;
    size_t shortWriteBytes = 0;     // when not 0, each write takes at most this many bytes
    long failWriteAfterBytes = -1;  // when not -1, the write past this many bytes fails
    int writeErrno = ENOSPC;
    bool failSync = false;
    bool failRename = false;
    // When set, a rename for which it gives true fails with EIO.
    std::function<bool(const std::string& from, const std::string& to)> failRenameIf;
    // Writes to the file last opened on a path ending so fail with writeErrno once this many
    // bytes went to it (the other files are written as usual).
    std::string failWritesSuffix;
    long failWritesAfterBytes = 0;
    long written = 0;
    int dataSyncs = 0;                     // data syncs asked for, failed ones included
    int64_t freeSpace = -1;                // when not -1, the free space every file system reports
    size_t shortReadBytes = 0;             // when not 0, each read gives at most this many bytes
    off_t failReadFrom = -1;               // when not -1, a read of bytes from this offset on
                                           // gives those before it, or fails with EIO
    std::vector<std::string> syncedPaths;  // the paths of the files and folders synced, in order

    int Open(const std::string& path, int flags, mode_t mode) override {
        if (EndsWith(path, failOpenSuffix)) {
            errno = openErrno;
            return -1;
        }
        const int fd = CDataFileOperations::Open(path, flags, mode);
        if (fd >= 0) {
            m_paths[fd] = path;
        }
        if (fd >= 0 && EndsWith(path, failWritesSuffix)) {
            m_failingFd = fd;
            m_failingWritten = 0;
        } else if (fd == m_failingFd) {
            m_failingFd = -1;
        }
        return fd;
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (!LimitWrite(size) || !LimitFileWrite(fd, size)) {
            return -1;
        }
        return Count(CDataFileOperations::Write(fd, data, size));
    }
    ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) override {
        if (!LimitWrite(size) || !LimitFileWrite(fd, size)) {
            return -1;
        }
        return Count(CDataFileOperations::WriteAt(fd, data, size, offset));
    }
    ssize_t ReadAt(int fd, void* data, size_t size, off_t offset) override {
        if (shortReadBytes != 0) {
            size = std::min(size, shortReadBytes);
        }
        if (failReadFrom >= 0 && offset + static_cast<off_t>(size) > failReadFrom) {
            if (offset >= failReadFrom) {
                errno = EIO;
                return -1;
            }
            size = static_cast<size_t>(failReadFrom - offset);
        }
        return CDataFileOperations::ReadAt(fd, data, size, offset);
    }
    int Sync(int fd) override {
        const auto path = m_paths.find(fd);
        syncedPaths.push_back(path != m_paths.end() ? path->second : std::string());
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return CDataFileOperations::Sync(fd);
    }
    int DataSync(int fd) override {
        ++dataSyncs;
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return CDataFileOperations::DataSync(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        if (failRenameIf && failRenameIf(from, to)) {
            errno = EIO;
            return -1;
        }
        if (failRename) {
            errno = EXDEV;
            return -1;
        }
        return CDataFileOperations::Rename(from, to);
    }

    int FreeSpace(const std::string& folder, uint64_t& bytes) override {
        if (freeSpace >= 0) {
            bytes = static_cast<uint64_t>(freeSpace);
            return 0;
        }
        return CDataFileOperations::FreeSpace(folder, bytes);
    }

private:
    static bool EndsWith(const std::string& path, const std::string& suffix) {
        return !suffix.empty() && path.size() >= suffix.size() &&
               path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    bool LimitFileWrite(int fd, size_t& size) {
        if (fd != m_failingFd) {
            return true;
        }
        const long room = failWritesAfterBytes - m_failingWritten;
        if (room <= 0) {
            errno = writeErrno;
            return false;
        }
        size = std::min(size, static_cast<size_t>(room));
        m_failingWritten += static_cast<long>(size);
        return true;
    }
    // Cuts the size of a write to what the chosen faults let through; false (errno set) when
    // nothing may be written.
    bool LimitWrite(size_t& size) {
        if (shortWriteBytes != 0 && size > shortWriteBytes) {
            size = shortWriteBytes;
        }
        if (failWriteAfterBytes >= 0 && written + static_cast<long>(size) > failWriteAfterBytes) {
            const long room = failWriteAfterBytes - written;
            if (room <= 0) {
                errno = writeErrno;
                return false;
            }
            size = static_cast<size_t>(room);
        }
        return true;
    }
    ssize_t Count(ssize_t done) {
        if (done > 0) {
            written += done;
        }
        return done;
    }

    std::map<int, std::string> m_paths;  // the path each descriptor was last opened on
    int m_failingFd = -1;
    long m_failingWritten = 0;
};
