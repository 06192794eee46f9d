#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Memory for many small blocks of a few sizes that come and go together: a long run's lap rows,
// a block for every few dozen laps of each of a thousand competitors. The first blocks come
// from the general allocator, so that a short run stays small; once the arena has handed out
// kDirectBytes, the next come from chunks that are the block pool's mapped blocks (huge pages,
// faulted in at once), where a first touch of each small page of a hundred megabytes of rows is
// dear. Chunks grow from kFirstChunkBytes to kChunkBytes, doubling what the arena holds in
// chunks, so that the room a run leaves unused in its last chunk stays small beside what it
// uses. A block given back waits for the next block of its size; the chunks go back to the
// system with the arena.
//
// Builds that recycle nothing take every block from the general allocator and give it back at
// once, where the address sanitizer watches it.
//
// Used on one thread at a time.
class CBlockArena {
public:
    static constexpr size_t kDirectBytes = 1024 * 1024;
    static constexpr size_t kFirstChunkBytes = 2 * 1024 * 1024;
    static constexpr size_t kChunkBytes = 8 * 1024 * 1024;
    // Every block starts at a multiple of this.
    static constexpr size_t kAlignment = 16;

    CBlockArena() = default;
    // Every block given out must be given back first.
    ~CBlockArena();
    CBlockArena(const CBlockArena&) = delete;
    CBlockArena& operator=(const CBlockArena&) = delete;

    // A block of `bytes`, not cleared; throws std::bad_alloc when memory runs out.
    void* Allocate(size_t bytes);
    // Takes back a block that Allocate gave for the same size; null is ignored.
    void Free(void* block, size_t bytes) noexcept;

private:
    struct FreeBlocks {
        size_t bytes;
        std::vector<void*> blocks;
    };

    static size_t Rounded(size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }
    FreeBlocks* FindFree(size_t bytes);
    bool InChunk(const void* block) const;
    void* Carve(size_t bytes);

    std::vector<FreeBlocks> m_free;
    struct Chunk {
        uint8_t* bytes;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_chunkBytes = 0;
    uint8_t* m_next = nullptr;
    size_t m_left = 0;
    // Bytes handed out by the general allocator so far.
    size_t m_direct = 0;
};
