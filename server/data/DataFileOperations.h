#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

// The file system calls through which the data folder reads and writes its files, one virtual
// operation per call, each returning what the POSIX call returns (-1 with errno on failure).
// The data manager uses the system's; tests put one in between that fails chosen calls, so
// every failure path of a save or load can be walked without a full disk or a broken drive.
class CDataFileOperations {
public:
    virtual ~CDataFileOperations();

    // The plain system calls; lives as long as the process.
    static CDataFileOperations& System();

    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* data, size_t size);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Sync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
    virtual int Stat(const std::string& path, struct stat& info);
    virtual int Chmod(const std::string& path, mode_t mode);
    // Positioned reads and writes at 64-bit offsets, for files written record by record.
    virtual ssize_t ReadAt(int fd, void* data, size_t size, off_t offset);
    virtual ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset);
    // Only the data and what is needed to read it back reach the disk.
    virtual int DataSync(int fd);
    virtual int Truncate(int fd, off_t size);
    virtual int FileStat(int fd, struct stat& info);
    // The bytes that an unprivileged writer may still put on the folder's file system.
    virtual int FreeSpace(const std::string& folder, uint64_t& bytes);
};

// Closes a descriptor through the operations when it goes out of scope.
class ScopedFd {
public:
    ScopedFd(CDataFileOperations& operations, int fd) : m_operations(operations), m_fd(fd) {}
    ~ScopedFd() { Close(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    // 0, or the errno of a failed close.
    int Close() {
        int error = 0;
        if (m_fd >= 0 && m_operations.Close(m_fd) != 0) {
            error = errno;
        }
        m_fd = -1;
        return error;
    }

private:
    CDataFileOperations& m_operations;
    int m_fd;
};
