#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>

// The module that holds a hot key.
struct CKeyClient {
    uint16_t module = 0;
    uint32_t process = 0;
    ComputerId computer = 0;
};
