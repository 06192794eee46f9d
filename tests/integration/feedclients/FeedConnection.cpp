#include "tests/integration/feedclients/FeedConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

FeedConnection::FeedConnection(int fd, BytesSink onBytes, CloseSink onClose)
    : m_fd(fd), m_onBytes(std::move(onBytes)), m_onClose(std::move(onClose)) {
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the feed connection's wake-up pipe");
    }
    m_thread = std::thread([this] { Run(); });
}

FeedConnection::~FeedConnection() {
    const char stop = 0;
    while (write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
}

void FeedConnection::Run() {
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        m_onBytes(std::string_view(buffer, static_cast<size_t>(n)),
                  std::chrono::steady_clock::now());
    }
    m_onClose();
}
