#pragma once

#include <cstddef>
#include <cstdint>

// Blocks of memory mapped from the system directly for one large payload or array (a lap list of
// a hundred megabytes, a million rows in blocks, their index), in huge pages where the system
// gives them, and faulted in at once. Such memory is written from end to end as soon as it is
// had: where a first touch of a page is dear (a virtual machine's shadow page tables), a small
// page faulted in for every 4 KB is most of the time the block takes, and a huge page faulted in
// with the rest costs a fraction of one of them. A block holds its size rounded up to whole huge
// pages. Any thread.
class CMappedBlocks {
public:
    static constexpr size_t kHugePageSize = 2 * 1024 * 1024;

    // The bytes a block of `size` bytes holds: whole huge pages.
    static constexpr size_t MappedBytes(size_t size) noexcept {
        return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
    }

    // A block of at least `size` bytes, zeroed; null when the system refuses it.
    static uint8_t* Map(size_t size) noexcept;
    // Gives back a block Map or Remap gave for that size; null is ignored.
    static void Unmap(uint8_t* block, size_t size) noexcept;
    // Gives the whole huge pages among the block's first upTo bytes back to the system; they read
    // as zeros afterwards.
    static void Discard(uint8_t* block, size_t upTo) noexcept;
    // The block of `from` bytes made one of `size` bytes, keeping the bytes both hold: its pages
    // move, none is copied. Null, the block unchanged, when the system refuses it.
    static uint8_t* Remap(uint8_t* block, size_t from, size_t size) noexcept;
};
