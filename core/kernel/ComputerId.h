#pragma once

#include <cstdint>

// The id of a computer (derived from its network adapter), as every kernel structure and message
// carries it: eight bytes, little-endian, unsigned everywhere.
using ComputerId = uint64_t;

// A computer no handshake has named yet.
constexpr ComputerId kUnknownComputerId = 0x7FFFFFFFFFFFFFFF;
