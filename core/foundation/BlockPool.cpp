#include "core/foundation/BlockPool.h"
#include "core/foundation/BlockResize.h"
#include "core/foundation/MappedBlocks.h"
#include "core/foundation/SharedBlocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr int kSmallShift = std::countr_zero(CBlockPool::kSmallBlockSize);
constexpr int kKinds = std::countr_zero(CBlockPool::kLargestBlockSize) - kSmallShift + 1;
static_assert(std::has_single_bit(CBlockPool::kSmallBlockSize));
static_assert(std::has_single_bit(CBlockPool::kBlockSize));
static_assert(std::has_single_bit(CBlockPool::kLargestBlockSize));

constexpr uint32_t SizeOf(int kind) {
    return CBlockPool::kSmallBlockSize << kind;
}

// How many blocks of a kind a thread keeps: the larger ones within a budget of bytes, but always
// two, so that a thread that allocates one block after the other does not go to the shared list
// for each.
constexpr uint32_t ThreadRoom(int kind) {
    return std::min(CBlockPool::kThreadBlocks,
                    std::max<uint32_t>(2, CBlockPool::kThreadBytes / SizeOf(kind)));
}

constexpr uint32_t BatchBlocks(int kind) {
    return std::min(CBlockPool::kBatchBlocks, std::max<uint32_t>(1, ThreadRoom(kind) / 2));
}

constexpr bool IsLarge(int kind) {
    return SizeOf(kind) >= CBlockPool::kLargeBlockSize;
}

static_assert(ThreadRoom(0) == CBlockPool::kThreadBlocks);
static_assert(BatchBlocks(std::countr_zero(CBlockPool::kBlockSize) - kSmallShift) ==
              CBlockPool::kBatchBlocks);

// Bytes held in the shared lists of the large kinds together.
std::atomic<uint64_t> g_sharedLargeBytes{0};

// A batch of free blocks as its first block holds it. The other blocks are listed rather than
// chained through each other: the thread that takes the batch reads them in one sweep instead of
// waiting, block after block, for memory last touched on another processor.
struct Batch {
    Batch* next = nullptr;  // in the shared list
    uint32_t count = 0;     // blocks in the batch, the first included
    uint8_t* others[CBlockPool::kBatchBlocks - 1] = {};
};
static_assert(sizeof(Batch) <= CBlockPool::kSmallBlockSize);
static_assert(CBlockPool::kSmallBlockSize <= CBlockPool::kBlockSize);
static_assert(CBlockPool::kThreadBlocks >= CBlockPool::kBatchBlocks);

// From the C allocator, so that a block of no standard size can be resized in place (see
// Resize).
uint8_t* NewBlock(uint32_t size) noexcept {
    return static_cast<uint8_t*>(std::malloc(size != 0 ? size : 1));
}

void DeleteBlock(uint8_t* block) noexcept {
    std::free(block);
}

// Blocks beyond the standard sizes hold a payload or a list of up to hundreds of megabytes: they
// are mapped from the system directly (see CMappedBlocks). Builds that recycle nothing keep to
// the C allocator, whose blocks the address sanitizer watches.
bool IsMapped(uint32_t size) noexcept {
    return CBlockPool::kRecycles && size > CBlockPool::kLargestBlockSize;
}

// Mapped blocks freed, kept for the next block of the same mapped size, newest last. The lock
// is held while a block is entered or taken, never while one is mapped or unmapped.
class CKeptMappedBlocks {
public:
    // A kept block that maps exactly `bytes`, or null.
    uint8_t* Take(size_t bytes) noexcept {
        std::lock_guard lock(m_mutex);
        for (uint32_t index = m_count; index-- > 0;) {
            if (m_kept[index].bytes == bytes) {
                uint8_t* block = m_kept[index].block;
                m_bytes -= bytes;
                std::copy(m_kept + index + 1, m_kept + m_count, m_kept + index);
                --m_count;
                return block;
            }
        }
        return nullptr;
    }

    // Keeps the block, giving the oldest kept ones back to the system to make room; a block
    // beyond the bound on its own goes back itself.
    void Keep(uint8_t* block, size_t bytes) noexcept {
        Kept gone[CBlockPool::kKeptMappedBlocks + 1];
        uint32_t goneCount = 0;
        if (bytes > CBlockPool::kKeptMappedBytes) {
            gone[goneCount++] = {block, bytes};
        } else {
            std::lock_guard lock(m_mutex);
            uint32_t oldest = 0;
            while (m_count - oldest >= CBlockPool::kKeptMappedBlocks ||
                   m_bytes + bytes > CBlockPool::kKeptMappedBytes) {
                m_bytes -= m_kept[oldest].bytes;
                gone[goneCount++] = m_kept[oldest++];
            }
            std::copy(m_kept + oldest, m_kept + m_count, m_kept);
            m_count -= oldest;
            m_kept[m_count++] = {block, bytes};
            m_bytes += bytes;
        }
        for (uint32_t index = 0; index < goneCount; ++index) {
            CMappedBlocks::Unmap(gone[index].block, gone[index].bytes);
        }
    }

    void GiveBack() noexcept {
        Kept gone[CBlockPool::kKeptMappedBlocks];
        uint32_t goneCount = 0;
        {
            std::lock_guard lock(m_mutex);
            goneCount = m_count;
            std::copy(m_kept, m_kept + m_count, gone);
            m_count = 0;
            m_bytes = 0;
        }
        for (uint32_t index = 0; index < goneCount; ++index) {
            CMappedBlocks::Unmap(gone[index].block, gone[index].bytes);
        }
    }

    uint32_t GetBlocks() {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    uint64_t GetBytes() {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    struct Kept {
        uint8_t* block = nullptr;
        size_t bytes = 0;
    };

    std::mutex m_mutex;
    Kept m_kept[CBlockPool::kKeptMappedBlocks];  // guarded by m_mutex, oldest first
    uint32_t m_count = 0;                        // guarded by m_mutex
    uint64_t m_bytes = 0;                        // guarded by m_mutex
};

// Never destroyed, as the shared lists.
CKeptMappedBlocks& KeptMapped() {
    static CKeptMappedBlocks* const kept = new CKeptMappedBlocks;
    return *kept;
}

// Makes the first of the blocks the batch of them all.
Batch* MakeBatch(uint8_t* const* blocks, uint32_t count) noexcept {
    assert(count > 0 && count <= CBlockPool::kBatchBlocks);
    Batch* batch = new (blocks[0]) Batch;
    batch->count = count;
    std::copy(blocks + 1, blocks + count, batch->others);
    return batch;
}

// Puts the batch's blocks into the array, the first block last.
uint32_t OpenBatch(Batch* batch, uint8_t** blocks) noexcept {
    const uint32_t count = batch->count;
    std::copy(batch->others, batch->others + count - 1, blocks);
    blocks[count - 1] = reinterpret_cast<uint8_t*>(batch);
    return count;
}

// The free blocks of one size that every thread may take, as whole batches. The lock is held
// only while a batch is linked in or out, never while blocks are listed or freed.
class CSharedList {
public:
    // Keeps the batch, or frees its blocks when the list would grow past its bound.
    void Give(Batch* batch, int kind) noexcept {
        if (Reserve(batch->count, kind)) {
            std::lock_guard lock(m_mutex);
            if (m_blocks + batch->count <= CBlockPool::kSharedBlocks) {
                batch->next = m_batches;
                m_batches = batch;
                m_blocks += batch->count;
                return;
            }
        }
        Unreserve(batch->count, kind);
        uint8_t* blocks[CBlockPool::kBatchBlocks];
        const uint32_t count = OpenBatch(batch, blocks);
        std::for_each(blocks, blocks + count, DeleteBlock);
    }

    // The batch given last, or null when there is none.
    Batch* Take(int kind) noexcept {
        Batch* batch = nullptr;
        {
            std::lock_guard lock(m_mutex);
            batch = m_batches;
            if (batch != nullptr) {
                m_batches = batch->next;
                m_blocks -= batch->count;
            }
        }
        if (batch != nullptr) {
            Unreserve(batch->count, kind);
        }
        return batch;
    }

    uint32_t GetBlocks() {
        std::lock_guard lock(m_mutex);
        return m_blocks;
    }

private:
    // Counts the blocks of a large kind against the bytes all large kinds may hold together;
    // false when they would pass it.
    static bool Reserve(uint32_t count, int kind) noexcept {
        if (!IsLarge(kind)) {
            return true;
        }
        const uint64_t bytes = uint64_t{count} * SizeOf(kind);
        return g_sharedLargeBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes <=
               CBlockPool::kSharedLargeBytes;
    }
    static void Unreserve(uint32_t count, int kind) noexcept {
        if (IsLarge(kind)) {
            g_sharedLargeBytes.fetch_sub(uint64_t{count} * SizeOf(kind), std::memory_order_relaxed);
        }
    }

    std::mutex m_mutex;
    Batch* m_batches = nullptr;  // guarded by m_mutex
    uint32_t m_blocks = 0;       // guarded by m_mutex
};

// The index of a standard size among the kinds of block, or -1 for any other size.
int KindOf(uint32_t size) noexcept {
    // Not std::has_single_bit: without a population-count instruction in the target it is a
    // library call, once per block allocated and freed.
    const bool singleBit = (size & (size - 1)) == 0;
    if (!CBlockPool::kRecycles || !singleBit || size < CBlockPool::kSmallBlockSize ||
        size > CBlockPool::kLargestBlockSize) {
        return -1;
    }
    return std::countr_zero(size) - kSmallShift;
}

// Never destroyed: threads still give back their stocks while static objects are destroyed.
CSharedList& Shared(int kind) {
    static CSharedList* const lists = new CSharedList[kKinds];
    return lists[kind];
}

// A thread's own free blocks of one size, newest last.
struct ThreadStock {
    uint8_t* blocks[CBlockPool::kThreadBlocks] = {};
    uint32_t count = 0;
    // How many blocks may be kept: 0 until the companion that gives them back at thread end is
    // set up, and again once it has done so.
    uint32_t room = 0;
};

// Constant-initialised and trivially destructible, so reaching them costs no check.
struct ThreadStocks {
    ThreadStock stocks[kKinds];
    bool ended = false;
};

constinit thread_local ThreadStocks t_stocks;

void GiveAll(ThreadStock& stock, int kind) noexcept {
    const uint32_t batchBlocks = BatchBlocks(kind);
    for (uint32_t first = 0; first < stock.count; first += batchBlocks) {
        const uint32_t count = std::min(batchBlocks, stock.count - first);
        Shared(kind).Give(MakeBatch(stock.blocks + first, count), kind);
    }
    stock.count = 0;
}

struct StockReturn {
    ~StockReturn() {
        t_stocks.ended = true;
        for (int kind = 0; kind < kKinds; ++kind) {
            t_stocks.stocks[kind].room = 0;
            GiveAll(t_stocks.stocks[kind], kind);
        }
    }
};

// Makes sure the thread's stock goes back at thread end before it keeps any block. False once
// the thread is ending: its blocks then go straight to the general allocator.
bool OpenStock(ThreadStock& stock, int kind) noexcept {
    if (t_stocks.ended) {
        return false;
    }
    if (stock.room == 0) {
        thread_local StockReturn stockReturn;
        (void)stockReturn;
        stock.room = ThreadRoom(kind);
    }
    return true;
}

// A block freed on another thread is likely still in that processor's cache: the one handed out
// next starts moving here while the caller fills the current one. Only the start of a block,
// where the header of what it holds lies.
void PrefetchForWrite(const uint8_t* block, uint32_t size) noexcept {
    constexpr uint32_t kCacheLine = 64;
    const uint32_t bytes = std::min(size, CBlockPool::kSmallBlockSize);
    for (uint32_t offset = 0; offset < bytes; offset += kCacheLine) {
        __builtin_prefetch(block + offset, 1);
    }
}

void Refill(ThreadStock& stock, int kind) noexcept {
    assert(stock.count == 0);
    if (Batch* batch = Shared(kind).Take(kind)) {
        stock.count = OpenBatch(batch, stock.blocks);
    }
}

// Gives the oldest batch to the shared list; the newest blocks, likelier still in the
// processor's cache, stay.
void Spill(ThreadStock& stock, int kind) noexcept {
    const uint32_t batchBlocks = BatchBlocks(kind);
    Shared(kind).Give(MakeBatch(stock.blocks, batchBlocks), kind);
    std::copy(stock.blocks + batchBlocks, stock.blocks + stock.count, stock.blocks);
    stock.count -= batchBlocks;
}

}  // namespace

uint8_t* CBlockPool::AllocateRaw(uint32_t size) noexcept {
    const int kind = KindOf(size);
    if (kind < 0) {
        return IsMapped(size) ? MapLarge(size) : NewBlock(size);
    }
    ThreadStock& stock = t_stocks.stocks[kind];
    if (stock.count == 0 && OpenStock(stock, kind)) {
        Refill(stock, kind);
    }
    if (stock.count > 0) {
        uint8_t* block = stock.blocks[--stock.count];
        if (stock.count > 0) {
            PrefetchForWrite(stock.blocks[stock.count - 1], size);
        }
        return block;
    }
    return NewBlock(size);
}

uint8_t* CBlockPool::MapLarge(size_t size) noexcept {
    if (uint8_t* block = KeptMapped().Take(CMappedBlocks::MappedBytes(size))) {
        return block;
    }
    return CMappedBlocks::Map(size);
}

void CBlockPool::FreeLarge(uint8_t* block, size_t size) noexcept {
    if (block != nullptr) {
        KeptMapped().Keep(block, CMappedBlocks::MappedBytes(size));
    }
}

void CBlockPool::Free(uint8_t* block, uint32_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    const int kind = KindOf(size);
    if (kind < 0) {
        if (IsMapped(size)) {
            FreeLarge(block, size);
        } else {
            DeleteBlock(block);
        }
        return;
    }
    ThreadStock& stock = t_stocks.stocks[kind];
    if (stock.count == stock.room) {
        if (!OpenStock(stock, kind)) {
            DeleteBlock(block);
            return;
        }
        if (stock.count == stock.room) {
            Spill(stock, kind);
        }
    }
    stock.blocks[stock.count++] = block;
}

bool ResizeBlock(CBlockPool::Block& block, uint32_t size, uint32_t keep) noexcept {
    const CBlockPool::Release release = block.get_deleter();
    const bool mapped = IsMapped(release.size) && IsMapped(size);
    const bool allocated =
        !IsMapped(release.size) && !IsMapped(size) && KindOf(release.size) < 0 && KindOf(size) < 0;
    if (block && release.owned && (mapped || allocated)) {
        auto* resized =
            mapped ? CMappedBlocks::Remap(block.get(), release.size, size)
                   : static_cast<uint8_t*>(std::realloc(block.get(), size != 0 ? size : 1));
        if (resized == nullptr) {
            return false;
        }
        static_cast<void>(block.release());
        block = CBlockPool::Block(resized, CBlockPool::Release{size});
        return true;
    }
    CBlockPool::Block fresh = CBlockPool::Allocate(size);
    if (!fresh) {
        return false;
    }
    if (block && keep > 0) {
        std::memcpy(fresh.get(), block.get(), std::min(keep, size));
    }
    block = std::move(fresh);
    return true;
}

uint32_t CBlockPool::StandardSizeFor(uint32_t size) noexcept {
    if (size <= kSmallBlockSize) {
        return kSmallBlockSize;
    }
    return size > kLargestBlockSize ? size : std::bit_ceil(size);
}

void GiveBackSharedBlocks() noexcept {
    KeptMapped().GiveBack();
    for (int kind = 0; kind < kKinds; ++kind) {
        while (Batch* batch = Shared(kind).Take(kind)) {
            uint8_t* blocks[CBlockPool::kBatchBlocks];
            const uint32_t count = OpenBatch(batch, blocks);
            std::for_each(blocks, blocks + count, DeleteBlock);
        }
    }
}

uint32_t CBlockPool::GetSharedBlocks(uint32_t size) {
    const int kind = KindOf(size);
    return kind < 0 ? 0 : Shared(kind).GetBlocks();
}

uint32_t CBlockPool::GetKeptMappedBlocks() {
    return KeptMapped().GetBlocks();
}

uint64_t CBlockPool::GetKeptMappedBytes() {
    return KeptMapped().GetBytes();
}

uint32_t CBlockPool::GetThreadBlocks(uint32_t size) {
    const int kind = KindOf(size);
    return kind < 0 ? 0 : t_stocks.stocks[kind].count;
}

void DiscardBlockStart(uint8_t* block, uint32_t capacity, uint32_t upTo) noexcept {
    if (block != nullptr && IsMapped(capacity)) {
        CMappedBlocks::Discard(block, std::min(upTo, capacity));
    }
}
