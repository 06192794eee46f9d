#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Tells whether the peer of a connected socket reads what it is sent. The system acknowledges
// data as soon as it lies in the peer's receive buffer, so the bytes sent and acknowledged say
// nothing about reading; the far end of the peer's receive window does: taking data out of the
// buffer frees room that the peer's system offers again, and the end moves on by about what was
// taken. A peer that reads nothing gives up window for what arrives, so its end stands still.
//
// Its end still creeps, by the peer system's own book-keeping: the window is rounded to the
// scale both ends agreed, it grows towards the buffer's size while data arrives, and the buffer
// is packed tighter when memory is short. Measured on loopback, a peer that reads nothing moves
// the end by 4 to 25 % of what it takes in (a one-off 5 KiB growth after 72 KiB in a busy
// moment); a peer that reads all moves it by all it takes in. So the peer counts as reading when
// the end has moved on by at least half of what the peer took in since its reading was last
// seen, and an end that falls back (a window shrunk when memory is short) never counts. Once the
// window is closed nothing more arrives, the book-keeping cannot move the end, and any step on
// is the peer's reading: it is measured from there.
//
// Threads: the server thread that sends to the socket owns it.
class CReadWatch {
public:
    // What the system tells of the sending side of the connection at one look.
    struct Window {
        uint64_t acknowledged = 0;  // bytes the peer's system has acknowledged, from the start
        uint64_t size = 0;          // the receive window the peer last offered, in bytes
    };

    // How often a socket is looked at; reading peers move the window's end at least this often
    // while records flow.
    static constexpr std::chrono::seconds kSampleInterval{1};

    // Looks at the socket's window when the last look is at least kSampleInterval old.
    // bytesSent: everything written to the socket so far. Without the system's window figures
    // the peer counts as reading.
    void Sample(int socket, int64_t bytesSent, std::chrono::steady_clock::time_point now);
    // The same look with the window figures given.
    void Sample(const Window& window, int64_t bytesSent, std::chrono::steady_clock::time_point now);
    // Reads the socket's window figures; false when the system gives none.
    static bool ReadWindow(int socket, Window& window);

    // Since when the peer has read nothing of what it was sent; empty while it reads or has
    // been sent nothing new.
    std::optional<std::chrono::steady_clock::time_point> GetIdleSince() const {
        return m_idleSince;
    }

private:
    // Where the window ended and how much was acknowledged at a look.
    struct Mark {
        uint64_t end = 0;
        uint64_t acknowledged = 0;
    };

    bool IsDue(std::chrono::steady_clock::time_point now) const;
    // Whether the peer has read since `from`, seen at `to`.
    static bool HasRead(const Mark& from, const Mark& to);

    bool m_sampled = false;
    std::chrono::steady_clock::time_point m_lastSample{};
    // The last look, with the farthest end seen so far: an end that fell back and came back
    // has not moved.
    Mark m_last;
    int64_t m_bytesSentAtSample = 0;
    std::optional<std::chrono::steady_clock::time_point> m_idleSince;
    // While idle: what the peer's reading is measured from.
    Mark m_idleFrom;
};
