#include "server/results/LapRowStore.h"

#include "server/results/LapRow.h"

#include <bit>

namespace {

constexpr size_t kFirstBlockRows = 4;
constexpr size_t kGrowingBlocks = 4;  // 4, 8, 16 and 32 rows
constexpr size_t kBlockRows = 64;
constexpr size_t kRowsInGrowingBlocks = kFirstBlockRows * ((size_t{1} << kGrowingBlocks) - 1);

}  // namespace

// The rows of one block and their slots, `stride` slots a row; the first `used` rows are made.
struct CLapRowStore::Block {
    Block(size_t rowCapacity, size_t slotStride)
        : rows(std::allocator<CLapRow>().allocate(rowCapacity)),
          slots(rowCapacity * slotStride > 0
                    ? std::make_unique_for_overwrite<const void*[]>(rowCapacity * slotStride)
                    : nullptr),
          capacity(rowCapacity),
          stride(slotStride) {}
    ~Block() {
        for (size_t i = used; i-- > 0;) {
            std::destroy_at(rows + i);
        }
        std::allocator<CLapRow>().deallocate(rows, capacity);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    CLapRow* rows;
    std::unique_ptr<const void*[]> slots;
    size_t capacity;
    size_t stride;
    size_t used = 0;
};

CLapRowStore::CLapRowStore() = default;

CLapRowStore::~CLapRowStore() = default;

size_t CLapRowStore::BlockCapacity(size_t block) {
    return block < kGrowingBlocks ? kFirstBlockRows << block : kBlockRows;
}

size_t CLapRowStore::BlockStart(size_t block) {
    return block < kGrowingBlocks ? kFirstBlockRows * ((size_t{1} << block) - 1)
                                  : kRowsInGrowingBlocks + (block - kGrowingBlocks) * kBlockRows;
}

CLapRow& CLapRowStore::Add(CResultRow* row, int32_t competitorId,
                           const CResultTableInterface* table, const CTheMatrix* rules) {
    const CLapRow::Links links = CLapRow::MakeLinks(row, competitorId, table, rules);
    const size_t slots = size_t{links.timelineSlots} + links.sectionSlots;
    if (m_links.empty() || !m_links.back()->Same(links)) {
        m_links.push_back(std::make_unique<CLapRow::Links>(links));
    }
    if (m_blocks.empty() || m_blocks.back()->used == m_blocks.back()->capacity) {
        m_blocks.push_back(std::make_unique<Block>(BlockCapacity(m_blocks.size()), slots));
    }
    Block& block = *m_blocks.back();
    // A block made before the track gained timelines or sections has too few slots a row: the
    // row then takes its slots from the heap.
    CLapRow* made = std::construct_at(block.rows + block.used, m_links.back().get(),
                                      block.slots.get() + block.used * block.stride, block.stride);
    ++block.used;
    ++m_size;
    return *made;
}

void CLapRowStore::Truncate(size_t size) {
    while (m_size > size) {
        Block& block = *m_blocks.back();
        std::destroy_at(block.rows + block.used - 1);
        --block.used;
        --m_size;
        // The block that holds index `size` stays, so that the next row takes its place; the
        // blocks after it go.
        if (block.used == 0 && m_blocks.size() > 1 && BlockStart(m_blocks.size() - 1) > size) {
            m_blocks.pop_back();
        }
    }
}

void CLapRowStore::Clear() {
    m_blocks.clear();
    m_links.clear();
    m_size = 0;
}

CLapRow& CLapRowStore::operator[](size_t index) const {
    const size_t block = index < kRowsInGrowingBlocks
                             ? static_cast<size_t>(std::bit_width(index / kFirstBlockRows + 1)) - 1
                             : kGrowingBlocks + (index - kRowsInGrowingBlocks) / kBlockRows;
    return m_blocks[block]->rows[index - BlockStart(block)];
}
