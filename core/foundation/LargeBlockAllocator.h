#pragma once

#include "core/foundation/BlockPool.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

// Memory for the arrays of a long run (a million lap rows in blocks, their index by id): an
// array beyond the block pool's standard sizes is one of the pool's blocks of no standard size,
// mapped in huge pages and faulted in at once; a smaller one comes from the general allocator as
// ever. Where a first touch of a page is dear, the rows of a long run then cost a fraction of
// the faults.
template <typename T>
class CLargeBlockAllocator {
public:
    using value_type = T;

    CLargeBlockAllocator() = default;
    template <typename U>
    explicit CLargeBlockAllocator(const CLargeBlockAllocator<U>& /*other*/) noexcept {}

    T* allocate(size_t count) {
        if (!IsLarge(count)) {
            return std::allocator<T>().allocate(count);
        }
        uint8_t* block = CBlockPool::AllocateRaw(static_cast<uint32_t>(count * sizeof(T)));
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
        CBlockPool::Free(reinterpret_cast<uint8_t*>(values), static_cast<uint32_t>(count * sizeof(T)));
    }

    friend bool operator==(const CLargeBlockAllocator&, const CLargeBlockAllocator&) {
        return true;
    }

private:
    static bool IsLarge(size_t count) {
        return count > CBlockPool::kLargestBlockSize / sizeof(T) &&
               count <= std::numeric_limits<uint32_t>::max() / sizeof(T);
    }
};
