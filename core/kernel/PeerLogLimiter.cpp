#include "core/kernel/PeerLogLimiter.h"

#include "core/foundation/TextFunctions.h"

#include <iterator>

bool CPeerLogLimiter::Admit(uint64_t peer, std::chrono::steady_clock::time_point now,
                            uint32_t& leftOut) {
    std::lock_guard lock(m_mutex);
    if (m_peers.size() >= kMaxPeers && m_peers.find(peer) == m_peers.end()) {
        // Peers whose window has ended owe nothing but a count of lines left out, which is
        // given up with them rather than let the table grow with every address ever seen.
        for (auto it = m_peers.begin(); it != m_peers.end();) {
            it = now - it->second.start >= kWindow ? m_peers.erase(it) : std::next(it);
        }
        if (m_peers.size() >= kMaxPeers) {
            leftOut = 0;
            return true;
        }
    }
    Window& window = m_peers[peer];
    if (window.written == 0 || now - window.start >= kWindow) {
        window.start = now;
        window.written = 0;
    }
    if (window.written >= kLinesPerWindow) {
        ++window.leftOut;
        return false;
    }
    ++window.written;
    leftOut = window.leftOut;
    window.leftOut = 0;
    return true;
}

std::string LeftOutLogText(uint32_t leftOut, uint32_t address) {
    return std::to_string(leftOut) + " log lines about connections from " +
           FormatIpAddress(address) + " were left out.";
}
