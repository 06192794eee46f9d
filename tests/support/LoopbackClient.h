#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// A blocking TCP client on the loopback address, for the feed server's tests.
class LoopbackClient {
public:
    // Connects to 127.0.0.1:port; receiveBuffer > 0 sets the socket's receive buffer first.
    explicit LoopbackClient(int port, int receiveBuffer = 0);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool IsConnected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Reads until `count` bytes have arrived, the peer closes or the time-out passes.
    std::string Read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True when the server closes the connection within the time-out.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Send(const std::string& data);
    void Close();

private:
    int m_fd = -1;
};
