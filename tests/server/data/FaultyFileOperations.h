#pragma once

#include "server/data/DataFileOperations.h"

#include <cerrno>
#include <functional>
#include <string>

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
    long written = 0;

    int Open(const std::string& path, int flags, mode_t mode) override {
        if (!failOpenSuffix.empty() && path.size() >= failOpenSuffix.size() &&
            path.compare(path.size() - failOpenSuffix.size(), failOpenSuffix.size(),
                         failOpenSuffix) == 0) {
            errno = openErrno;
            return -1;
        }
        return CDataFileOperations::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (!LimitWrite(size)) {
            return -1;
        }
        return Count(CDataFileOperations::Write(fd, data, size));
    }
    ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) override {
        if (!LimitWrite(size)) {
            return -1;
        }
        return Count(CDataFileOperations::WriteAt(fd, data, size, offset));
    }
    int Sync(int fd) override {
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return CDataFileOperations::Sync(fd);
    }
    int DataSync(int fd) override {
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

private:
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
};
