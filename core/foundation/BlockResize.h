#pragma once

#include "core/foundation/BlockPool.h"

#include <cstdint>

// Makes the block (one CBlockPool::Allocate gave, or null) one of size bytes whose first keep
// bytes are the block's; false, the block unchanged, when memory runs out. A block beyond the
// standard sizes becoming another such keeps its pages, which move without being copied or
// touched (so does a block of another size that is not a standard one, through the C
// allocator): a payload of a hundred megabytes that grows as it arrives would otherwise be
// copied, and its pages faulted in afresh, at every step.
// Any thread.
bool ResizeBlock(CBlockPool::Block& block, uint32_t size, uint32_t keep) noexcept;
