#pragma once

#include <cstdint>

class CVxBuffer;

// Message 0x1002 to a kernel: open a link to the kernel listening at this address and port.
struct OpenConnectionRequest {
    uint32_t address = 0;  // IPv4, network byte order
    uint16_t port = 0;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const OpenConnectionRequest&) const = default;
};
