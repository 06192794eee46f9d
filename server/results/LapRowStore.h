#pragma once

#include "server/results/LapRow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBlockArena;
class CResultRow;
class CResultTableInterface;
class CTheMatrix;

// A competitor's lap rows, held by value in blocks that never move, so that the pointers the
// table, the section and pit results, the stints and the views keep to a row stay good while
// laps are added. Each row's timeline and section slots are carved from its block as well, and
// the rows made with the same links (result row, competitor, table, rules, track length, slots)
// share one record of them.
// A long run holds hundreds of thousands of lap rows: a heap block of their own for every row
// and every slot array, and a pointer to each row, would add a tenth to each lap.
//
// Blocks grow from a few rows to a fixed size, so that a run of many competitors with few laps
// stays small. The blocks of all the competitors of a run can come from one arena: a practice of
// a thousand competitors and a million laps then holds its rows in huge pages, where a first
// touch of each small page is dear. Like a list of owning pointers, the store hands out rows it
// holds as changeable even when it is itself read-only. Used on the result manager's thread.
class CLapRowStore {
public:
    // Blocks from the general allocator.
    CLapRowStore();
    // Blocks from the arena, which the store keeps while it holds any.
    explicit CLapRowStore(std::shared_ptr<CBlockArena> arena);
    ~CLapRowStore();
    CLapRowStore(const CLapRowStore&) = delete;
    CLapRowStore& operator=(const CLapRowStore&) = delete;

    // A new empty row at the end, made as a CLapRow of these links; its slots sized from the
    // run's track at the time, its track length the track's at the time.
    CLapRow& Add(CResultRow* row, int32_t competitorId, const CResultTableInterface* table,
                 const CTheMatrix* rules);
    // Every row goes, and the memory with it.
    void Clear();
    // The rows from `size` on go; a row added next takes the place (and the address) the row
    // at `size` had.
    void Truncate(size_t size);

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // In the order added; the index must be below size().
    CLapRow& operator[](size_t index) const;
    CLapRow& front() const { return (*this)[0]; }
    CLapRow& back() const { return (*this)[m_size - 1]; }

private:
    // The rows of one block and then their slots, `stride` slots a row, in one piece of memory;
    // the first `used` rows are made.
    struct Block {
        CLapRow* rows;
        const void** slots;
        size_t capacity;
        size_t stride;
        size_t used;
    };
    static size_t BlockBytes(size_t capacity, size_t stride);
    void AddBlock(size_t capacity, size_t stride);
    // The rows of the last block go, and its memory with them.
    void DropLastBlock();

    std::shared_ptr<CBlockArena> m_arena;
    // Before the blocks, so that they outlive the rows that point at them.
    std::vector<std::unique_ptr<CLapRow::Links>> m_links;
    std::vector<Block> m_blocks;
    size_t m_size = 0;
};
