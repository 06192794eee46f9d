/*
 * Passes ownership of a descriptor between handles and closes the one being replaced.
 */
#include "core/foundation/FileHandle.h"

#include <unistd.h>

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept {
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

void CFileHandle::Reset(int fd) {
    // Resetting to the descriptor already held must keep it open, not close it and store a dead
    // number.
    if (m_fd != kInvalid && m_fd != fd) {
        close(m_fd);
    }
    m_fd = fd;
}

int CFileHandle::Release() {
    const int fd = m_fd;
    m_fd = kInvalid;
    return fd;
}
