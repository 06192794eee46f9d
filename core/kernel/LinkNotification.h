#pragma once

#include "core/kernel/PeerIdentity.h"

#include <cstdint>

class CVxBuffer;

// What a kernel link tells its kernel about itself when it comes up, connects, fails or closes
// (messages 0x1003, 0x1005, 0x1009, 0x100A): the link's id within the process, the package word
// the peer sent (0 when none came) and the peer as its handshake described it.
struct LinkNotification {
    uint32_t linkId = 0;
    uint32_t packageWord = 0;
    PeerIdentity peer;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);
};
