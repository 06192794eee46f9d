#pragma once

#include <cstddef>
#include <string>

// A named block of memory that every process of the machine can map. The object stays until it is
// removed or the machine restarts, so its contents never outlive the counters they relate to.
class CSharedMemory {
public:
    CSharedMemory() = default;
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates or opens the object (a name of the form "/Name") and maps its first `size` bytes for
    // reading and writing; a new object reads as zero bytes. Returns 0 or the system's error.
    int Open(const std::string& name, size_t size);
    void Close();

    // Removes the name; processes that have it mapped keep their mapping.
    static int Remove(const std::string& name);

    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool IsOpen() const { return m_data != nullptr; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};
