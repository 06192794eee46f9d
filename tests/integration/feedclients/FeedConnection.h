#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

// A thread that reads a descriptor (a feed's TCP connection, the master side of a pty) as
// bytes arrive and hands them on with the instant they arrived, until the peer closes or the
// connection ends. The descriptor stays its owner's and must outlive the connection.
//
// A socket's bytes carry the instant the system received them (the receive time stamp of the
// last segment read), so that a reader thread kept waiting for a processor on a busy machine
// does not count its own wait as the feed's; a pty's bytes the instant the read returned. How
// long each read of a socket came after its bytes had arrived is kept: the reader's own delay.
class FeedConnection {
public:
    using BytesSink =
        std::function<void(std::string_view bytes, std::chrono::steady_clock::time_point at)>;
    using CloseSink = std::function<void()>;

    FeedConnection(int fd, BytesSink onBytes, CloseSink onClose);
    ~FeedConnection();
    FeedConnection(const FeedConnection&) = delete;
    FeedConnection& operator=(const FeedConnection&) = delete;

    // Microseconds from each socket read's arrival stamp to the read's return, in order.
    std::vector<int64_t> ReadDelays() const;

private:
    void Run();
    // Reads what is there into the buffer; `at` is when it arrived. 0 at the end, -1 to retry.
    ssize_t Read(char* buffer, size_t size, std::chrono::steady_clock::time_point& at);

    int m_fd;
    BytesSink m_onBytes;
    CloseSink m_onClose;
    int m_wake[2] = {-1, -1};
    // The descriptor is a socket whose reads carry a receive time stamp.
    bool m_stamped = false;
    mutable std::mutex m_mutex;
    std::vector<int64_t> m_readDelays;  // guarded by m_mutex
    std::thread m_thread;
};
