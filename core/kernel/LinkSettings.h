#pragma once

#include "core/kernel/LinkHandshake.h"

#include <chrono>
#include <cstdint>
#include <memory>

class CLinkLimits;
class CPeerLogLimiter;

// What a process's kernel links and its connection listener need to know of the process, and
// their timings. The kernel fills it from the process environment; tests shorten the timings.
struct LinkSettings {
    // The own handshake: package word, product number, process kind, computer id, process id
    // and host name.
    LinkHandshake own;
    // The own IPv4 address (network byte order); a connection to it goes to 127.0.0.1.
    uint32_t ownAddress = 0;
    // How long a link waits for data before it counts a silent tick.
    std::chrono::milliseconds tick{1000};
    // Silent ticks after which a keep-alive request goes out (and again at each multiple).
    int keepAliveTicks = 5;
    // Silent ticks after which the link is given up.
    int silenceTicks = 30;
    // Time allowed to connect and to exchange the handshake.
    std::chrono::milliseconds handshakeTimeout{10000};
    // Time the connection listener gives an accepted client to send its handshake: a real
    // client sends it at once, so a short time keeps silent ones from holding sockets long.
    std::chrono::milliseconds acceptTimeout{2000};
    // Time an accepted client keeps its place among the handshakes in progress before it may be
    // closed to make room for others: a busy machine may run a client only a while after its
    // connection was accepted, and clients that came after it must not close it before it could
    // send its handshake.
    std::chrono::milliseconds acceptGrace{500};
    // Shared by the process's links: how many log lines about one peer address are written.
    // None writes every line.
    std::shared_ptr<CPeerLogLimiter> logLimiter;
    // Shared by the process's links and its listener: the memory, queue and number of links they
    // may hold. None sets no limit.
    std::shared_ptr<CLinkLimits> limits;
};
