#pragma once

#include "core/kernel/PeerIdentity.h"

#include <cstdint>

class CVxBuffer;

// The connection service's message 0x1001 to its kernel: a client finished the link handshake,
// here is who it is and the connected socket. The socket is a descriptor of this process, so
// the announcement is trusted only from inside the process, and whoever drops one must close
// the socket (CloseSocket), as nobody else will.
struct ConnectionAnnouncement {
    uint32_t packageWord = 0;
    PeerIdentity peer;
    int32_t socket = -1;

    void WriteTo(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer);

    // Closes the socket of an announcement that is dropped unread (read from its start).
    static void CloseSocket(CVxBuffer& buffer);
};
