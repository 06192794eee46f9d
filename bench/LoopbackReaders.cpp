/*
 * Drains many sockets on a few threads. The constructor splits the list into consecutive blocks;
 * each thread watches its block through epoll and adds what it reads to one shared atomic count.
 * The destructor raises the stop flag and joins.
 */
#include "bench/LoopbackReaders.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

CLoopbackReaders::CLoopbackReaders(const std::vector<int>& sockets) {
    // Rounds up, so 10 sockets give blocks of 3, 3, 3 and 1.
    const size_t perThread = (sockets.size() + kThreads - 1) / kThreads;
    for (size_t first = 0; first < sockets.size(); first += perThread) {
        const std::vector<int> mine(
            sockets.begin() + static_cast<ptrdiff_t>(first),
            sockets.begin() + static_cast<ptrdiff_t>(std::min(sockets.size(), first + perThread)));
        m_threads.emplace_back([this, mine] { Read(mine); });
    }
}

CLoopbackReaders::~CLoopbackReaders() {
    m_stop = true;
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void CLoopbackReaders::Read(const std::vector<int>& sockets) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (const int fd : sockets) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    std::vector<epoll_event> events(256);
    std::vector<char> buffer(256 * 1024);
    while (!m_stop.load()) {
        // The 50 ms timeout lets an idle thread notice m_stop.
        const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 50);
        for (int i = 0; i < ready; ++i) {
            const ssize_t n = recv(events[i].data.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                m_received += n;
            } else if (n == 0) {
                // A closed stream stays readable, so leaving it registered would make the loop
                // spin.
                epoll_ctl(epoll, EPOLL_CTL_DEL, events[i].data.fd, nullptr);
            }
        }
    }
    close(epoll);
}
