#include "feeds/transport/ReadWatch.h"

// The system's own form of the TCP figures: the C library's lacks the window fields.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

void CReadWatch::Sample(int socket, int64_t bytesSent, std::chrono::steady_clock::time_point now) {
    if (m_sampled && now - m_lastSample < kSampleInterval) {
        return;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        return;
    }
    const uint64_t windowEnd = info.tcpi_bytes_acked + info.tcpi_snd_wnd;
    if (!m_sampled || windowEnd != m_windowEnd) {
        m_idleSince.reset();
    } else if (bytesSent > m_bytesSentAtSample && !m_idleSince) {
        m_idleSince = m_lastSample;
    }
    m_sampled = true;
    m_lastSample = now;
    m_windowEnd = windowEnd;
    m_bytesSentAtSample = bytesSent;
}
