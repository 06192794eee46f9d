#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// The payload of the kernel observer's notifications 3 (a link to another process came up) and
// 5 (it ended): who the process at the other end is.
struct ProcessNotification {
    uint8_t product = 0;
    uint32_t processKind = 0;
    std::string host;
    int64_t computer = 0;
    uint32_t address = 0;
    uint32_t process = 0;

    void Write(CVxBuffer& buffer) const;
    // False (and the buffer's error set) when the buffer ends early.
    bool Read(CVxBuffer& buffer);
};
