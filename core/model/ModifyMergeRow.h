#pragma once

#include "core/model/BaseMergeRow.h"
#include "core/model/ModifyMergeCell.h"

class CMessage;

// A pending change of a merge row: a new row, or a copy of every field of a live row. Its
// main cell and cells are modification cells.
class CModifyMergeRow : public CBaseMergeRow {
public:
    CModifyMergeRow();
    // The live row's cell cursor moves.
    explicit CModifyMergeRow(CBaseMergeRow& source);
    ~CModifyMergeRow() override;

    // The row in the merge row's written form, row key first.
    void WriteModification(CMessage& message);
    // Appends a new empty cell and returns it; the row keeps it.
    CModifyMergeCell* AddCell();

protected:
    std::unique_ptr<CBaseMergeCell> NewCell() const override;
};
