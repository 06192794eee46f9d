/*
 * Open ties a named object to one mapping, which Close or the destructor undoes; the descriptor
 * serves only to set this up.
 */
#include "platform/process/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CSharedMemory::~CSharedMemory() {
    Close();
}

int CSharedMemory::Open(const std::string& name, size_t size) {
    Close();
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    struct stat info {};
    // The object is only ever grown here: one of 8192 bytes opened with 4096 keeps its length, so
    // larger mappings elsewhere stay valid.
    if (fstat(fd, &info) != 0 || (static_cast<size_t>(info.st_size) < size &&
                                  ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        error = errno;
    }
    if (error == 0) {
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            error = errno;
        } else {
            m_data = data;
            m_size = size;
        }
    }
    // The mapping stays valid without the descriptor; errno was copied first because close may
    // change it.
    close(fd);
    return error;
}

void CSharedMemory::Close() {
    if (m_data != nullptr) {
        munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }
}

int CSharedMemory::Remove(const std::string& name) {
    return shm_unlink(name.c_str()) == 0 ? 0 : errno;
}
