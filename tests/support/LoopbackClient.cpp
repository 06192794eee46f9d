/*
 * Connects in the constructor and then reads, sends and waits on the one descriptor. Read and
 * WaitForClose share a pattern: a fixed deadline, a poll for the time left, then one receive.
 */
#include "tests/support/LoopbackClient.h"

#include "tests/support/LoopbackAddress.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackClient::LoopbackClient(int port, int receiveBuffer)
    : m_fd(ConnectLoopback(port, receiveBuffer)) {}

LoopbackClient::~LoopbackClient() {
    Close();
}

std::string LoopbackClient::Read(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    // The deadline covers the whole call, so data that trickles in doesn't extend it; what has
    // arrived by then is returned.
    while (received.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{m_fd, POLLIN, 0};
        // The time left is tested first, because poll takes a negative time-out as no limit.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[65536];
        // Never asks for more than is missing, so later bytes stay in the socket for the next
        // call.
        const size_t wanted = std::min(sizeof buffer, count - received.size());
        const ssize_t n = recv(m_fd, buffer, wanted, 0);
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

bool LoopbackClient::WaitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[65536];
        // Data still queued is read and dropped, since the end of the stream shows only after it.
        // A reset connection counts as closed too.
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return true;
        }
    }
}

bool LoopbackClient::Send(const std::string& data) {
    // Makes a single send, and a partial one counts as failure. MSG_NOSIGNAL turns a closed peer
    // into an error instead of a SIGPIPE.
    return send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

void LoopbackClient::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        // Marks the descriptor as gone, so that the destructor doesn't close it again after an
        // explicit Close.
        m_fd = -1;
    }
}
