/*
 * Runs one thread that polls the descriptor together with a wake-up pipe and hands each read's
 * bytes, with their arrival instant, to the byte sink. Both sinks run on that thread. The close
 * sink is called once when reading ends by itself, but not when the destructor stops the thread
 * through the pipe.
 */
#include "tests/integration/feedclients/FeedConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

FeedConnection::FeedConnection(int fd, BytesSink onBytes, CloseSink onClose)
    : m_fd(fd), m_onBytes(std::move(onBytes)), m_onClose(std::move(onClose)) {
    const int on = 1;
    // This fails on a descriptor that is no socket, such as a pty, and Read then uses plain
    // read().
    m_stamped = setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the feed connection's wake-up pipe");
    }
    // Started last, since Run uses the members set above.
    m_thread = std::thread([this] { Run(); });
}

FeedConnection::~FeedConnection() {
    const char stop = 0;
    while (write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // Waits for a sink still running, so the destructor must not be called from a sink or while
    // holding a lock a sink needs.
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
        // Checked before the data, so a stop leaves pending bytes unread.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        char buffer[65536];
        std::chrono::steady_clock::time_point at;
        const ssize_t n = Read(buffer, sizeof buffer, at);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero is the peer's close; other errors end the reading too.
        if (n <= 0) {
            break;
        }
        m_onBytes(std::string_view(buffer, static_cast<size_t>(n)), at);
    }
    m_onClose();
}

ssize_t FeedConnection::Read(char* buffer, size_t size, std::chrono::steady_clock::time_point& at) {
    if (!m_stamped) {
        const ssize_t n = read(m_fd, buffer, size);
        at = std::chrono::steady_clock::now();
        return n;
    }
    iovec data{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(m_fd, &message, 0);
    at = std::chrono::steady_clock::now();
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); n > 0 && header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            // The stamp is wall-clock time: the read's own instant on both clocks places it.
            const int64_t delayNs =
                (wall.tv_sec - stamp.tv_sec) * 1'000'000'000LL + (wall.tv_nsec - stamp.tv_nsec);
            // Stamp 10.999 s and wall 11.002 s give 3,000,000 ns: the instant moves back 3 ms and
            // 3000 is kept. A negative delay, as after the wall clock is set back, leaves the
            // read's own instant.
            if (delayNs >= 0) {
                at -= std::chrono::nanoseconds(delayNs);
                std::lock_guard lock(m_mutex);
                m_readDelays.push_back(delayNs / 1000);
            }
        }
    }
    return n;
}

std::vector<int64_t> FeedConnection::ReadDelays() const {
    std::lock_guard lock(m_mutex);
    return m_readDelays;
}
