#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>

// One timer subscription: the subscriber's address and token identify it.
struct CTimerClient {
    uint16_t module = 0;
    uint32_t process = 0;
    ComputerId computer = 0;
    int64_t token = 0;
    // Number of the interval in which the last tick went out; 0 for a new subscription.
    int64_t lastTickIndex = 0;
    int32_t intervalMs = 0;
};
