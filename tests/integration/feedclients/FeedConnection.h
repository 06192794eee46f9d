#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

// A thread that reads a descriptor (a feed's TCP connection, the master side of a pty) as
// bytes arrive and hands them on with the instant the read returned, until the peer closes or
// the connection ends. The descriptor stays its owner's and must outlive the connection.
class FeedConnection {
public:
    using BytesSink =
        std::function<void(std::string_view bytes, std::chrono::steady_clock::time_point at)>;
    using CloseSink = std::function<void()>;

    FeedConnection(int fd, BytesSink onBytes, CloseSink onClose);
    ~FeedConnection();
    FeedConnection(const FeedConnection&) = delete;
    FeedConnection& operator=(const FeedConnection&) = delete;

private:
    void Run();

    int m_fd;
    BytesSink m_onBytes;
    CloseSink m_onClose;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
