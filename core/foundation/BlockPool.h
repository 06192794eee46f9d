#pragma once

#include <cstdint>
#include <memory>

// Recycles memory blocks of standard sizes between threads. The standard sizes are the powers of
// two from kSmallBlockSize (room for a small object such as a kernel message) to kLargestBlockSize;
// kBlockSize is a new buffer's block. A message and its payload are allocated on the thread that
// posts the message and freed on the thread that handles it; through the general allocator, every
// such pair contends for the same heap lock, and a large block goes back to the system when it is
// freed, to be faulted in again page by page for the next one. Here each thread keeps a small
// stock of free blocks of each size, and threads trade free blocks with a shared list only in
// batches: a thread that only allocates and one that only frees meet at the shared list once per
// batch, not once per block.
//
// Memory held stays bounded: per size, a thread's stock holds at most kThreadBlocks blocks (fewer
// of the larger sizes: kThreadBytes at most, but always two) and the shared list at most
// kSharedBlocks; the shared lists of the sizes from kLargeBlockSize up hold kSharedLargeBytes
// together at most. Blocks beyond go back to the general allocator. A thread's stocks go to the
// shared lists when the thread ends. Blocks of any other size come from the general allocator
// directly, except those beyond the largest standard size: they are mapped from the system (see
// CMappedBlocks), and up to kKeptMappedBlocks of them, kKeptMappedBytes together, are kept when
// freed for the next block of the same mapped size. A view sends its whole row set of megabytes
// at every recalculation; with the block of the last one kept, the next is written into pages
// already faulted in, instead of pages the system maps, clears and faults in for each message
// and unmaps once it has gone out.
//
// Builds checked by the address sanitizer recycle nothing: the sanitizer must see every block's
// release to find uses after it.
class CBlockPool {
public:
    static constexpr uint32_t kBlockSize = 1024;
    static constexpr uint32_t kSmallBlockSize = 256;
    static constexpr uint32_t kLargestBlockSize = 4 * 1024 * 1024;
    // A batch's list of blocks fits in a small block.
    static constexpr uint32_t kBatchBlocks = 30;
    static constexpr uint32_t kThreadBlocks = 2 * kBatchBlocks;
    static constexpr uint32_t kSharedBlocks = 64 * kBatchBlocks;
    static constexpr uint32_t kThreadBytes = 256 * 1024;
    static constexpr uint32_t kLargeBlockSize = 2 * kBlockSize;
    static constexpr uint64_t kSharedLargeBytes = 64 * 1024 * 1024;
    static constexpr uint32_t kKeptMappedBlocks = 4;
    static constexpr uint64_t kKeptMappedBytes = 32 * 1024 * 1024;
#ifdef TRAMOX_BLOCK_POOL_OFF
    static constexpr bool kRecycles = false;
#else
    static constexpr bool kRecycles = true;
#endif

    // Hands a block back to the pool; it knows the block's size. A block that is not owned (room
    // lent by another object) is left alone.
    struct Release {
        uint32_t size = 0;
        bool owned = true;
        void operator()(uint8_t* block) const noexcept {
            if (owned) {
                Free(block, size);
            }
        }
    };
    using Block = std::unique_ptr<uint8_t[], Release>;

    // A block of size bytes, not cleared; null when memory runs out. Any thread.
    static Block Allocate(uint32_t size) noexcept {
        return Block(AllocateRaw(size), Release{size});
    }
    static uint8_t* AllocateRaw(uint32_t size) noexcept;
    // Takes back a block that AllocateRaw gave for the same size, on any thread; null is ignored.
    static void Free(uint8_t* block, uint32_t size) noexcept;

    // A block mapped from the system for `size` bytes (CMappedBlocks): one kept of the same
    // mapped size, its old bytes left as they were, or a new one, zeroed; null when the system
    // refuses it. For the arrays of a long run as for payloads beyond the standard sizes. Any
    // thread.
    static uint8_t* MapLarge(size_t size) noexcept;
    // Takes back a block MapLarge gave for the same size: kept for the next one of its mapped
    // size, within the bound of kept blocks, or given back to the system. Null is ignored.
    static void FreeLarge(uint8_t* block, size_t size) noexcept;

    // The smallest standard size that holds size bytes; size itself beyond the largest one.
    static uint32_t StandardSizeFor(uint32_t size) noexcept;

    // Free blocks of a standard size held for reuse in the shared list, and in the calling
    // thread's own stock. Any thread.
    static uint32_t GetSharedBlocks(uint32_t size);
    static uint32_t GetThreadBlocks(uint32_t size);
    // Mapped blocks freed and kept for reuse, and the bytes they map. Any thread.
    static uint32_t GetKeptMappedBlocks();
    static uint64_t GetKeptMappedBytes();
};
