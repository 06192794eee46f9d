#pragma once

// Owns an open file descriptor and closes it when it goes away. -1 is the invalid handle.
class CFileHandle {
public:
    static constexpr int kInvalid = -1;

    CFileHandle() = default;
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle() { Reset(); }
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.Release()) {}
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd != kInvalid; }
    // Closes the descriptor held so far and takes the new one.
    void Reset(int fd = kInvalid);
    // Gives the descriptor up without closing it.
    int Release();

private:
    int m_fd = kInvalid;
};
