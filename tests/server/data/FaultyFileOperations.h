#pragma once

#include "server/data/DataFileOperations.h"

#include <cerrno>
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
        if (shortWriteBytes != 0 && size > shortWriteBytes) {
            size = shortWriteBytes;
        }
        if (failWriteAfterBytes >= 0 && written + static_cast<long>(size) > failWriteAfterBytes) {
            const long room = failWriteAfterBytes - written;
            if (room <= 0) {
                errno = writeErrno;
                return -1;
            }
            size = static_cast<size_t>(room);
        }
        const ssize_t done = CDataFileOperations::Write(fd, data, size);
        if (done > 0) {
            written += done;
        }
        return done;
    }
    int Sync(int fd) override {
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return CDataFileOperations::Sync(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        if (failRename) {
            errno = EXDEV;
            return -1;
        }
        return CDataFileOperations::Rename(from, to);
    }
};
