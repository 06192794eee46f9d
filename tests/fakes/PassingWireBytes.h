#pragma once

#include "tests/support/BufferContent.h"

class CBasePassing;

// A passing's 80-byte binary form (id first), built field by field from its getters in the
// documented order and little-endian, without the record's own writer: what a peer reads.
Bytes PassingWireBytes(const CBasePassing& passing);
