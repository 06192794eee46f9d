#pragma once

#include <cstdint>
#include <string>

class CZelMessageQueue;

// The process at the other end of a kernel link, as far as it is known when the link is made.
struct PeerDescription {
    uint8_t productNumber = 255;
    int32_t processKind = 3;
    std::string hostName;
    int64_t computerId = 0x7FFFFFFFFFFFFFFF;
    uint32_t address = 0;  // IPv4, network byte order
    uint32_t processId = 0xFFFFFFFF;
    // The own kernel thread: receives the link's messages, notifications and log items.
    CZelMessageQueue* kernel = nullptr;
};
