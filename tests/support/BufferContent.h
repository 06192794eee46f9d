#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The content of a buffer (a message too) up to its length.
Bytes Content(const CVxBuffer& buffer);
// A buffer as a reader receives it: fixed to the bytes, cursor at the start.
CVxBuffer Received(const Bytes& bytes);
