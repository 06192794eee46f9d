#pragma once

#include "core/kernel/PeerIdentity.h"

class CVxBuffer;

// The payload of the kernel observer's notifications 3 (a link to another process came up) and
// 5 (it ended): who the process at the other end is.
struct ProcessNotification {
    PeerIdentity process;

    void WriteTo(CVxBuffer& buffer) const { process.WriteTo(buffer); }
    // False (and the buffer's error set) when the buffer ends early.
    bool ReadFrom(CVxBuffer& buffer) { return process.ReadFrom(buffer); }
};
