#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <string>

class CVxBuffer;

// Who the process at the other end of a kernel link is: what its handshake said, and the address
// it was reached at. The link notifications, the connection announcement and the observer's
// notifications 3 and 5 all carry it in this one form.
struct PeerIdentity {
    uint8_t productNumber = 255;
    int32_t processKind = 3;
    std::string hostName;
    ComputerId computerId = kUnknownComputerId;
    uint32_t address = 0;  // IPv4, network byte order
    uint32_t processId = 0xFFFFFFFF;

    // Product number, process kind, host name, computer id, address, process id.
    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const PeerIdentity&) const = default;
};
