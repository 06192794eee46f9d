#include "feeds/transport/ReadWatch.h"

// The system's own form of the TCP figures: the C library's lacks the window fields.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

bool CReadWatch::ReadWindow(int socket, Window& window) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        return false;
    }
    window.acknowledged = info.tcpi_bytes_acked;
    window.size = info.tcpi_snd_wnd;
    return true;
}

bool CReadWatch::IsDue(std::chrono::steady_clock::time_point now) const {
    return !m_sampled || now - m_lastSample >= kSampleInterval;
}

void CReadWatch::Sample(int socket, int64_t bytesSent, std::chrono::steady_clock::time_point now) {
    if (!IsDue(now)) {
        return;
    }
    Window window;
    if (!ReadWindow(socket, window)) {
        m_idleSince.reset();
        return;
    }
    Sample(window, bytesSent, now);
}

bool CReadWatch::HasRead(const Mark& from, const Mark& to) {
    if (to.end <= from.end) {
        return false;
    }
    const uint64_t advance = to.end - from.end;
    const uint64_t taken =
        to.acknowledged > from.acknowledged ? to.acknowledged - from.acknowledged : 0;
    // At least half of what it took in, rounded up.
    return advance >= taken - taken / 2;
}

void CReadWatch::Sample(const Window& window, int64_t bytesSent,
                        std::chrono::steady_clock::time_point now) {
    if (!IsDue(now)) {
        return;
    }
    const Mark mark{window.acknowledged + window.size, window.acknowledged};
    if (m_sampled) {
        if (m_idleSince) {
            if (HasRead(m_idleFrom, mark)) {
                m_idleSince.reset();
            }
        } else if (!HasRead(m_last, mark)) {
            // Something the peer was to take: sent since the last look, or still unacknowledged.
            const bool owed =
                bytesSent > m_bytesSentAtSample ||
                (bytesSent > 0 && static_cast<uint64_t>(bytesSent) > mark.acknowledged);
            if (owed) {
                m_idleSince = m_lastSample;
                m_idleFrom = m_last;
            }
        }
        if (m_idleSince && window.size == 0) {
            // Closed: from here only the peer's reading moves the end.
            m_idleFrom = {std::max(m_idleFrom.end, mark.end), mark.acknowledged};
        }
    }
    m_sampled = true;
    m_lastSample = now;
    m_last = {std::max(m_last.end, mark.end), mark.acknowledged};
    m_bytesSentAtSample = bytesSent;
}
