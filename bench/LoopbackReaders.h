#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// App clients in numbers: a few threads read every socket's stream and count the bytes.
class CLoopbackReaders {
public:
    static constexpr int kThreads = 4;

    explicit CLoopbackReaders(const std::vector<int>& sockets);
    ~CLoopbackReaders();
    CLoopbackReaders(const CLoopbackReaders&) = delete;
    CLoopbackReaders& operator=(const CLoopbackReaders&) = delete;

    // The bytes all sockets received so far.
    int64_t Received() const { return m_received.load(); }

private:
    void Read(const std::vector<int>& sockets);

    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_received{0};
    std::vector<std::thread> m_threads;
};
