#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Tells whether the peer of a connected socket reads what it is sent. The system acknowledges
// data as soon as it lies in the peer's receive buffer, so the bytes sent and acknowledged say
// nothing about reading; the far end of the peer's receive window does: it moves on only when
// the peer's program takes data out of its buffer. A peer that was sent more while that end
// stood still has read nothing since.
//
// Threads: the server thread that sends to the socket owns it.
class CReadWatch {
public:
    // How often a socket is looked at; reading peers move the window's end at least this often
    // while records flow.
    static constexpr std::chrono::seconds kSampleInterval{1};

    // Looks at the socket's window when the last look is at least kSampleInterval old.
    // bytesSent: everything written to the socket so far. Without the system's window figures
    // the peer counts as reading.
    void Sample(int socket, int64_t bytesSent, std::chrono::steady_clock::time_point now);
    // Since when the peer has read nothing of what it was sent; empty while it reads or has
    // been sent nothing new.
    std::optional<std::chrono::steady_clock::time_point> GetIdleSince() const {
        return m_idleSince;
    }

private:
    bool m_sampled = false;
    std::chrono::steady_clock::time_point m_lastSample{};
    // Bytes acknowledged plus the peer's window: where its receive window ends.
    uint64_t m_windowEnd = 0;
    int64_t m_bytesSentAtSample = 0;
    std::optional<std::chrono::steady_clock::time_point> m_idleSince;
};
