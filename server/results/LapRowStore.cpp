#include "server/results/LapRowStore.h"

#include "core/foundation/BlockArena.h"
#include "core/foundation/GrowingBlocks.h"
#include "server/results/LapRow.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// 4, 8, 16 and 32 rows, then 64 in every later block.
using Layout = CGrowingBlocks<4, 64>;
static_assert(sizeof(CLapRow) % alignof(const void*) == 0 &&
              alignof(CLapRow) <= CBlockArena::kAlignment);

}  // namespace

CLapRowStore::CLapRowStore() = default;

CLapRowStore::CLapRowStore(std::shared_ptr<CBlockArena> arena) : m_arena(std::move(arena)) {}

CLapRowStore::~CLapRowStore() {
    Clear();
}

size_t CLapRowStore::BlockBytes(size_t capacity, size_t stride) {
    return capacity * (sizeof(CLapRow) + stride * sizeof(const void*));
}

void CLapRowStore::AddBlock(size_t capacity, size_t stride) {
    // Room first, so that the memory is never had without a place to note it.
    if (m_blocks.size() == m_blocks.capacity()) {
        m_blocks.reserve(std::max<size_t>(8, m_blocks.size() * 2));
    }
    const size_t bytes = BlockBytes(capacity, stride);
    void* memory = m_arena != nullptr
                       ? m_arena->Allocate(bytes)
                       : ::operator new(bytes, std::align_val_t{CBlockArena::kAlignment});
    auto* rows = static_cast<CLapRow*>(memory);
    m_blocks.push_back(
        {rows, reinterpret_cast<const void**>(rows + capacity), capacity, stride, 0});
}

void CLapRowStore::DropLastBlock() {
    Block& block = m_blocks.back();
    for (size_t i = block.used; i-- > 0;) {
        std::destroy_at(block.rows + i);
    }
    m_size -= block.used;
    const size_t bytes = BlockBytes(block.capacity, block.stride);
    if (m_arena != nullptr) {
        m_arena->Free(block.rows, bytes);
    } else {
        ::operator delete(block.rows, std::align_val_t{CBlockArena::kAlignment});
    }
    m_blocks.pop_back();
}

CLapRow& CLapRowStore::Add(CResultRow* row, int32_t competitorId,
                           const CResultTableInterface* table, const CTheMatrix* rules) {
    const CLapRow::Links links = CLapRow::MakeLinks(row, competitorId, table, rules);
    const size_t slots = size_t{links.timelineSlots} + links.sectionSlots;
    if (m_links.empty() || !m_links.back()->Same(links)) {
        m_links.push_back(std::make_unique<CLapRow::Links>(links));
    }
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
        AddBlock(Layout::Capacity(m_blocks.size()), slots);
    }
    Block& block = m_blocks.back();
    // A block made before the track gained timelines or sections has too few slots a row: the
    // row then takes its slots from the heap.
    CLapRow* made = std::construct_at(block.rows + block.used, m_links.back().get(),
                                      block.slots + block.used * block.stride, block.stride);
    ++block.used;
    ++m_size;
    return *made;
}

void CLapRowStore::Truncate(size_t size) {
    while (m_size > size) {
        Block& block = m_blocks.back();
        std::destroy_at(block.rows + block.used - 1);
        --block.used;
        --m_size;
        // The block that holds index `size` stays, so that the next row takes its place; the
        // blocks after it go.
        if (block.used == 0 && m_blocks.size() > 1 && Layout::Start(m_blocks.size() - 1) > size) {
            DropLastBlock();
        }
    }
}

void CLapRowStore::Clear() {
    while (!m_blocks.empty()) {
        DropLastBlock();
    }
    m_links.clear();
    m_size = 0;
}

CLapRow& CLapRowStore::operator[](size_t index) const {
    const size_t block = Layout::BlockOf(index);
    return m_blocks[block].rows[index - Layout::Start(block)];
}
