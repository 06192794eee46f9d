#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// Keeps the log lines about the connections of one peer (its address, or its computer id) to a
// rate the log can take: at
// most kLinesPerWindow lines in each window of kWindow. A client that connects and leaves in a
// loop would otherwise write several lines a connection, each one written through to the disk,
// and the logging service would fall behind the whole server. Lines left out are counted, so
// that the next line written can say how many there were.
//
// Any thread: the links write their lines from their own threads, the kernel from its own.
class CPeerLogLimiter {
public:
    static constexpr int kLinesPerWindow = 20;
    static constexpr std::chrono::seconds kWindow{10};
    // Peers remembered before those whose window has ended are forgotten.
    static constexpr size_t kMaxPeers = 1024;

    // Whether a line about the peer is written now; when it is, `leftOut` is the number of lines
    // about the peer left out since the last one written.
    bool Admit(uint64_t peer, std::chrono::steady_clock::time_point now, uint32_t& leftOut);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int written = 0;
        uint32_t leftOut = 0;
    };

    std::mutex m_mutex;
    std::unordered_map<uint64_t, Window> m_peers;  // guarded by m_mutex
};

// The line that tells how many lines about the peer at the address were left out.
std::string LeftOutLogText(uint32_t leftOut, uint32_t address);
