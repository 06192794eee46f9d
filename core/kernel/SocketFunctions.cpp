/*
 * Does the socket work shared by the network services: making, binding and closing listening
 * sockets, and sending, receiving and connecting under a deadline. The deadline calls try the
 * system call first and, when it would block, go through WaitBefore, which polls in slices of one
 * tick so that both the deadline and the cancel flag are noticed. They therefore need a
 * non-blocking descriptor; on a blocking one the call itself would wait past both. No state is
 * kept between calls.
 */
#include "core/kernel/SocketFunctions.h"

#include "core/foundation/FileHandle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the events until the deadline, in slices of at most one tick so that a cancel is
// seen. 1 ready, 0 deadline passed or cancelled, -1 failure or an error condition.
int WaitBefore(int fd, short events, Clock::time_point deadline, std::chrono::milliseconds tick,
               const std::atomic<bool>& cancel) {
    for (;;) {
        if (cancel.load(std::memory_order_acquire)) {
            return 0;
        }
        // Rounded up, so that a remainder of 0.3 ms still polls for 1 ms; rounded down it would
        // count as 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return 0;
        }
        short revents = 0;
        const int ready =
            PollSocket(fd, events, static_cast<int>(std::min(left, tick).count()), revents);
        if (ready < 0) {
            return -1;
        }
        if (ready > 0) {
            // poll reports errors and hang-ups unasked. POLLIN together with POLLHUP still counts
            // as ready, as there may be bytes left to read; POLLERR alone gives -1.
            return (revents & events) != 0 ? 1 : -1;
        }
    }
}

}  // namespace

void CloseSocketGracefully(CFileHandle& socket) {
    if (!socket.IsValid()) {
        return;
    }
    shutdown(socket.Get(), SHUT_RDWR);
    // After the shutdown a read ends at once: with what was still queued, then with 0. A peer
    // that keeps sending is cut off after a bounded amount (and then gets a reset).
    char buffer[4096];
    // At most 16 reads of 4096 bytes, 64 KiB in all. MSG_DONTWAIT keeps a socket in blocking mode
    // from holding up the caller.
    for (int reads = 0; reads < 16; ++reads) {
        if (recv(socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            break;
        }
    }
    socket.Reset();
}

void StopAcceptThread(CFileHandle& listenSocket, std::thread& acceptThread) {
    // The socket is shut down before the join but closed only after it: closed earlier, its number
    // could be given to another file while the accept thread still polls it.
    shutdown(listenSocket.Get(), SHUT_RDWR);
    if (acceptThread.joinable()) {
        acceptThread.join();
    }
    CloseSocketGracefully(listenSocket);
}

uint64_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    // When the raise is refused, `limit` stays as read and the old soft limit is returned; 0
    // stands for a limit that could not be read.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur;
}

bool OpenListenSocket(CFileHandle& socket) {
    socket.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsValid()) {
        return false;
    }
    const int on = 1;
    // Without this, bind fails with EADDRINUSE while connections of an earlier run are still in
    // TIME_WAIT.
    setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return true;
}

bool BindToAnyAddress(int fd, uint16_t port, uint16_t& boundPort) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    // getsockname overwrites `local`, so with port 0 the number converted below is the one the
    // system picked.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return false;
    }
    boundPort = ntohs(local.sin_port);
    return true;
}

bool SetBlocking(int fd, bool blocking) {
    // F_SETFL replaces the whole set of status flags, so they are read first and only O_NONBLOCK
    // is changed.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 &&
           fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

void SetSocketTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval value{};
    // 1500 ms becomes 1 s and 500000 µs, as tv_usec must stay below a million. A time-out of 0 ms
    // means none: the calls then block without limit.
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

int PollSocket(int fd, short events, int timeoutMs, short& revents) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    revents = entry.revents;
    return ready;
}

bool SendBefore(int fd, const uint8_t* data, size_t size, Clock::time_point deadline,
                std::chrono::milliseconds tick, const std::atomic<bool>& cancel) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            // send may take only part of the bytes; the loop goes on with the rest.
            data += sent;
            size -= static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitBefore(fd, POLLOUT, deadline, tick, cancel) <= 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool ReceiveBefore(int fd, uint8_t* data, size_t size, Clock::time_point deadline,
                   std::chrono::milliseconds tick, const std::atomic<bool>& cancel,
                   size_t* taken) {
    while (size > 0) {
        const ssize_t received = recv(fd, data, size, 0);
        if (received > 0) {
            data += received;
            size -= static_cast<size_t>(received);
            if (taken != nullptr) {
                *taken += static_cast<size_t>(received);
            }
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that closed shows as readable; the next read returns 0.
            if (WaitBefore(fd, POLLIN, deadline, tick, cancel) == 0) {
                // Only 0 (deadline or cancel) gives up here. After -1 the loop reads again, so
                // that recv itself delivers what is still queued or the actual error.
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool ConnectBefore(int fd, uint32_t address, uint16_t port, Clock::time_point deadline,
                   std::chrono::milliseconds tick, const std::atomic<bool>& cancel) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return true;
    }
    // An interrupted connect goes on in the background just as one in progress does, so both are
    // waited for; calling connect again would fail with EALREADY.
    if (errno != EINPROGRESS && errno != EINTR) {
        return false;
    }
    const int ready = WaitBefore(fd, POLLOUT, deadline, tick, cancel);
    if (ready == 0) {
        // WaitBefore returns 0 for a cancel too, so a caller that must tell the two apart has to
        // look at its own flag.
        errno = ETIMEDOUT;
        return false;
    }
    // A failed connection reports ready with an error condition; its error says which.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return false;
    }
    // The wait failed but the socket holds no error of its own: a code is put in so that a false
    // result never comes with errno 0.
    if (ready != 1 && error == 0) {
        error = ECONNABORTED;
    }
    errno = error;
    return error == 0;
}
