#pragma once

#include "core/comm/RMLapViewRow.h"
#include "core/foundation/IdMap.h"
#include "core/foundation/LargeBlockAllocator.h"
#include "core/foundation/StableBlocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of a lap view by value, each in a place of its own that never moves while the store
// holds the row, so that a pointer to it stays good; found by row id. A long run opened at a
// console brings a million rows: they take no heap block each and no node of a map, only their
// place in fixed blocks and an entry in one array of ids. Past the first 65,520 rows the blocks
// hold 65,536 rows each (7 MB); blocks from 8,192 rows (0.9 MB) on are in huge pages.
//
// The places go in the order the rows were first put, in an empty store or after a Clear; a
// removed row's place goes to the next new row.
//
// Used on the thread of its view.
class CRMLapRowStore {
public:
    static constexpr uint32_t kNoPlace = 0xFFFFFFFF;

    size_t GetCount() const { return m_byId.GetCount(); }

    // The row of the id, or null. A row found in a store read as const may still be changed by
    // its view, as a list of pointers to rows would allow.
    CRMLapViewRow* Find(uint32_t rowId) const;

    // Room for `count` rows by id without growing the index on the way.
    void Reserve(size_t count) { m_byId.Reserve(count); }

    // A row made anew from the fields, under their id: where the id has a row, in that row's
    // place (`added` false), else in a free or a new place (`added` true).
    CRMLapViewRow& Put(const RMLapRow& fields, bool& added);

    // The row of the id goes; false when there is none.
    bool Remove(uint32_t rowId);

    // Every row goes, and the memory with them.
    void Clear();

    // Calls `visit(CRMLapViewRow&)` for every row, in the order of their places.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        const size_t places = m_places.GetCount();
        for (size_t place = 0; place < places; ++place) {
            if (m_held[place]) {
                visit(m_places[place]);
            }
        }
    }

private:
    static constexpr size_t kBlockRows = 65536;
    // A block of 8,192 rows takes a huge page, a little short of filling it: the row store of a
    // long run is had in a few huge pages instead of some two thousand small ones.
    static constexpr size_t kMappedBlockBytes = 512 * 1024;
    // A full block takes the pages of a lap list's piece read before it.
    static_assert(CMappedBlocks::MappedBytes(kBlockRows * sizeof(CRMLapViewRow)) ==
                  CMappedBlocks::MappedBytes(RMLapRowPiece::kHeadSize +
                                             size_t{RMLapRowPiece::kRows} *
                                                 RMLapRow::kToClientEntrySize));
    using Allocator = CLargeBlockAllocator<CRMLapViewRow, kMappedBlockBytes>;

    // Mutable: a const store hands out rows to change (see Find).
    mutable CStableBlocks<CRMLapViewRow, kBlockRows, Allocator> m_places;
    // Whether a place holds a row; a removed row's place is free until taken again.
    std::vector<bool> m_held;
    std::vector<uint32_t> m_free;
    CIdMap<uint32_t, kNoPlace> m_byId;
};
