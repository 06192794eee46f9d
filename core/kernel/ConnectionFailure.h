#pragma once

#include "core/kernel/LinkFailure.h"

#include <cstdint>

class CVxBuffer;

// A link could not be opened: message 0x1004 to the modules and the observer's notification 4.
struct ConnectionFailure {
    uint32_t address = 0;  // IPv4, network byte order
    int32_t port = 0;
    LinkFailure reason = LinkFailure::kUnreachable;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const ConnectionFailure&) const = default;
};
