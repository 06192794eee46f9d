#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>

class CVxBuffer;

// A process by computer and process id: the payload of 0x1006 (close the link to it, or its link
// failed) and of the observer's notification 9 (the link to it can be used).
struct ProcessAddress {
    ComputerId computerId = 0;
    uint32_t processId = 0;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const ProcessAddress&) const = default;
};
