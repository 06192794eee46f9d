#include "core/foundation/MappedBlocks.h"

#include <sys/mman.h>

namespace {

// Asks for huge pages over the bytes and faults them in; either may be refused (an older
// system, no huge pages free), and the bytes are good all the same.
void Prepare(uint8_t* bytes, size_t count) noexcept {
    madvise(bytes, count, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(bytes, count, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

uint8_t* CMappedBlocks::Map(size_t size) noexcept {
    const size_t bytes = MappedBytes(size);
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    Prepare(static_cast<uint8_t*>(block), bytes);
    return static_cast<uint8_t*>(block);
}

void CMappedBlocks::Unmap(uint8_t* block, size_t size) noexcept {
    if (block != nullptr) {
        munmap(block, MappedBytes(size));
    }
}

void CMappedBlocks::Discard(uint8_t* block, size_t upTo) noexcept {
    const size_t whole = upTo & ~(kHugePageSize - 1);
    if (block != nullptr && whole > 0) {
        madvise(block, whole, MADV_DONTNEED);
    }
}

uint8_t* CMappedBlocks::Remap(uint8_t* block, size_t from, size_t size) noexcept {
    const size_t had = MappedBytes(from);
    const size_t wanted = MappedBytes(size);
    if (had == wanted) {
        return block;
    }
    void* moved = mremap(block, had, wanted, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        return nullptr;
    }
    if (wanted > had) {
        Prepare(static_cast<uint8_t*>(moved) + had, wanted - had);
    }
    return static_cast<uint8_t*>(moved);
}
