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

// Gives the whole huge pages among the first upTo bytes of a block back to the system, when the
// block is one of its own of capacity bytes mapped beyond the standard sizes; a block of another
// size is left as it is. Those bytes read as zeros afterwards. A list of a hundred megabytes
// read from end to end and turned into other memory as it is read gives up what it has read,
// and the memory it is turned into takes those pages again while they are still warm: where a
// first touch of fresh memory is dear, that is most of the reading's time. Any thread.
void DiscardBlockStart(uint8_t* block, uint32_t capacity, uint32_t upTo) noexcept;
