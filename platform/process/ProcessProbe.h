#pragma once

#include <cstdint>

// What another process of this computer is doing, read from the system's process table without
// disturbing it: whether it has ended, and whether it listens on a TCP port.
class ProcessProbe {
public:
    // True once the process no longer runs: gone, or ended and not yet collected by its parent.
    static bool HasEnded(int64_t processId);
    // True while the process holds a socket that listens on the TCP port (IPv4 or IPv6).
    static bool ListensOnTcpPort(int64_t processId, int port);
};
