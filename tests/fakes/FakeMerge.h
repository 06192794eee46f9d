#pragma once

#include "core/model/BaseMerge.h"

#include <cstdint>
#include <memory>
#include <vector>

// A merge whose rows a test or a benchmark sets, as the merge calculation publishes them, and
// which tells its row observers of a change as the data store's merge does: the changed or
// removed rows stand in the merge's lists while the observers hear of them.
class FakeMerge : public CBaseMerge {
public:
    FakeMerge(uint32_t id, uint8_t type, std::vector<uint32_t> sources);
    ~FakeMerge() override;

    // The merge owns the row from now on, under its row key.
    CBaseMergeRow& AddRow(std::unique_ptr<CBaseMergeRow> row);
    // Kind 1 (added) or 2 (changed) of the rows.
    void NotifyChanged(int32_t kind, const std::vector<CBaseMergeRow*>& rows);
    // Kind 3 of the row, which is deleted afterwards.
    void RemoveRow(uint32_t rowKey);
};
