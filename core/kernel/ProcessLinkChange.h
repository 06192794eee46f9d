#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>

class CVxBuffer;

// What a kernel tells its modules when a link to another process came up (0x1003) or ended
// (0x1005): the product of the process and where it runs.
struct ProcessLinkChange {
    uint8_t productNumber = 0;
    ComputerId computerId = 0;
    uint32_t address = 0;  // IPv4, network byte order
    uint32_t processId = 0;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const ProcessLinkChange&) const = default;
};
