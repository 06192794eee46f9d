#pragma once

#include "core/foundation/FileHandle.h"

#include <cstdint>

// A socket of the test bound to a free port of this machine, which it holds for the test.
class HeldPort {
public:
    // A UDP socket that others may share (discovery), or a listening TCP socket (a port taken).
    enum class Kind { kSharedUdp, kListeningTcp };

    explicit HeldPort(Kind kind);

    uint16_t Port() const { return m_port; }

private:
    CFileHandle m_socket;
    uint16_t m_port = 0;
};
