#pragma once

#include "core/foundation/BlockPool.h"

#include <cstdint>

// Makes the block (one CBlockPool::Allocate gave, or null) one of size bytes whose first keep
// bytes are the block's; false, the block unchanged, when memory runs out. A block of no
// standard size becoming another is resized by the C allocator, which grows a large one in place
// or moves its pages without copying or touching them: a payload of a hundred megabytes that
// grows as it arrives would otherwise be copied, and its pages faulted in afresh, at every step.
// Any thread.
bool ResizeBlock(CBlockPool::Block& block, uint32_t size, uint32_t keep) noexcept;
