/*
 * Hands out memory blocks and keeps freed ones in a list per rounded size for reuse. Allocate
 * tries that list first, then the general allocator until kDirectBytes have come from it, then
 * carves from chunks of CBlockPool. Freed blocks of both origins share the lists, and InChunk
 * tells them apart by address. Free must get the size that Allocate got, since it picks the list
 * and the way back.
 */
#include "core/foundation/BlockArena.h"

#include "core/foundation/BlockPool.h"

#include <algorithm>
#include <functional>
#include <new>

CBlockArena::~CBlockArena() {
    for (FreeBlocks& free : m_free) {
        // Only freed blocks are known here, so a block of the general allocator must come back
        // through Free before the arena goes.
        for (void* block : free.blocks) {
            if (!InChunk(block)) {
                ::operator delete(block, std::align_val_t{kAlignment});
            }
        }
    }
    for (const Chunk& chunk : m_chunks) {
        CBlockPool::Free(chunk.bytes, static_cast<uint32_t>(chunk.size));
    }
}

CBlockArena::FreeBlocks* CBlockArena::FindFree(size_t bytes) {
    for (FreeBlocks& free : m_free) {
        if (free.bytes == bytes) {
            return &free;
        }
    }
    return nullptr;
}

bool CBlockArena::InChunk(const void* block) const {
    // std::less orders pointers into unrelated memory, which a plain comparison does not promise.
    const std::less<const void*> before;
    for (const Chunk& chunk : m_chunks) {
        if (!before(block, chunk.bytes) && before(block, chunk.bytes + chunk.size)) {
            return true;
        }
    }
    return false;
}

void* CBlockArena::Carve(size_t bytes) {
    if (bytes > m_left) {
        // The rest of the chunk goes unused: blocks are small beside a chunk.
        const size_t size = std::clamp(m_chunkBytes, kFirstChunkBytes, kChunkBytes);
        // Room is made first, so that push_back cannot throw and lose the new chunk.
        m_chunks.reserve(m_chunks.size() + 1);
        uint8_t* chunk = CBlockPool::AllocateRaw(static_cast<uint32_t>(size));
        if (chunk == nullptr) {
            throw std::bad_alloc();
        }
        m_chunks.push_back({chunk, size});
        m_chunkBytes += size;
        m_next = chunk;
        m_left = size;
    }
    void* block = m_next;
    m_next += bytes;
    m_left -= bytes;
    return block;
}

void* CBlockArena::Allocate(size_t bytes) {
    const size_t size = Rounded(bytes);
    if (FreeBlocks* free = FindFree(size); free != nullptr && !free->blocks.empty()) {
        void* block = free->blocks.back();
        free->blocks.pop_back();
        return block;
    }
    // Sizes above kFirstChunkBytes never reach Carve, so a fresh chunk always has room for the
    // block. Free does not lower m_direct.
    if (!CBlockPool::kRecycles || m_direct < kDirectBytes || size > kFirstChunkBytes) {
        void* block = ::operator new(size, std::align_val_t{kAlignment});
        m_direct += size;
        return block;
    }
    return Carve(size);
}

void CBlockArena::Free(void* block, size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    const size_t size = Rounded(bytes);
    // Matches the test in Allocate: such a block never came from a chunk and can go straight back.
    if (!CBlockPool::kRecycles || size > kFirstChunkBytes) {
        ::operator delete(block, std::align_val_t{kAlignment});
        return;
    }
    FreeBlocks* free = FindFree(size);
    // Growing a list may throw, which must not leave a noexcept function.
    try {
        if (free == nullptr) {
            m_free.push_back({size, {}});
            free = &m_free.back();
        }
        free->blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        // No room to note it: a block of the general allocator goes back now, one of a chunk
        // with the chunk.
        if (!InChunk(block)) {
            ::operator delete(block, std::align_val_t{kAlignment});
        }
    }
}
