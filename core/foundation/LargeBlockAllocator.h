#pragma once

#include "core/foundation/BlockPool.h"
#include "core/foundation/MappedBlocks.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

// Memory for the arrays of a long run (a million lap rows in blocks, their index by id, their
// order): an array of at least kMappedBytes is a block mapped from the system in huge pages and
// faulted in at once (CMappedBlocks); a smaller one comes from the general allocator as ever.
// Where a first touch of a page is dear, the rows of a long run then cost a fraction of the
// faults. A block shares the pool's kept mapped blocks with large payloads: an array takes the
// pages of a payload of the same mapped size that has been read, and the next takes its own. The line is past the block pool's standard sizes unless the holder draws it lower: a
// block a little short of a huge page takes a whole one. Builds that recycle no blocks (the
// address sanitizer's) keep every array in the general allocator, where the sanitizer watches
// it.
template <typename T, size_t kMappedBytes = size_t{CBlockPool::kLargestBlockSize} + 1>
class CLargeBlockAllocator {
public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = CLargeBlockAllocator<U, kMappedBytes>;
    };

    CLargeBlockAllocator() = default;
    template <typename U>
    explicit CLargeBlockAllocator(const CLargeBlockAllocator<U, kMappedBytes>& /*other*/) noexcept {
    }

    T* allocate(size_t count) {
        if (!IsLarge(count)) {
            return std::allocator<T>().allocate(count);
        }
        uint8_t* block = CBlockPool::MapLarge(count * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return reinterpret_cast<T*>(block);
    }

    void deallocate(T* values, size_t count) noexcept {
        if (!IsLarge(count)) {
            std::allocator<T>().deallocate(values, count);
            return;
        }
        CBlockPool::FreeLarge(reinterpret_cast<uint8_t*>(values), count * sizeof(T));
    }

    friend bool operator==(const CLargeBlockAllocator&, const CLargeBlockAllocator&) {
        return true;
    }

private:
    static bool IsLarge(size_t count) {
        return CBlockPool::kRecycles && count >= (kMappedBytes + sizeof(T) - 1) / sizeof(T) &&
               count <= std::numeric_limits<size_t>::max() / sizeof(T);
    }
};
