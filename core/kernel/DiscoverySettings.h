#pragma once

#include <chrono>
#include <cstdint>

// Where server discovery listens and sends, and how long its thread waits for a datagram. The
// kernel uses the defaults; tests pick a free port and the loopback broadcast address.
struct DiscoverySettings {
    static constexpr uint16_t kDefaultPort = 5701;

    uint16_t port = kDefaultPort;
    // Network byte order; 255.255.255.255 reaches the local network segment.
    uint32_t broadcastAddress = 0xFFFFFFFF;
    std::chrono::milliseconds tick{1000};
};
