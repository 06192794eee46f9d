#pragma once

#include "core/foundation/FileHandle.h"

#include <cstdint>

// A socket of the test bound to a free port of this machine, which it holds for the test.
class HeldPort {
public:
    // A UDP socket that others may share (discovery), a listening TCP socket (a port taken), or
    // a TCP port reserved for a server the test starts and starts again: bound, not listening,
    // reusing addresses. The system then never gives it to a bind to port 0 or to a connection's
    // end, while the server, which reuses addresses, listens on it as often as it starts.
    enum class Kind { kSharedUdp, kListeningTcp, kReservedTcp };

    explicit HeldPort(Kind kind);

    uint16_t Port() const { return m_port; }

private:
    CFileHandle m_socket;
    uint16_t m_port = 0;
};
