#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/ModuleDescriptor.h"

#include <cstdint>

class CVxBuffer;

// A module of some process started or stopped: message 0x0002 from a kernel to its modules and
// 0x1015 from a kernel to the other kernels.
struct ModuleState {
    ComputerId computerId = 0;
    uint32_t address = 0;  // IPv4 of the computer, network byte order
    uint32_t processId = 0;
    ModuleDescriptor module;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const ModuleState&) const = default;
};
