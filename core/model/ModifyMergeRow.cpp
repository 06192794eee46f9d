/*
 * Builds a pending merge row out of modification cells and writes it to a message. Both
 * constructors install the main cell first, and the copying one then fills the row from its
 * source.
 */
#include "core/model/ModifyMergeRow.h"

#include "core/kernel/Message.h"

CModifyMergeRow::CModifyMergeRow() {
    // A virtual call made during construction cannot reach a subclass's override; the qualified
    // name makes that plain.
    SetMainCell(CModifyMergeRow::NewCell());
}

CModifyMergeRow::CModifyMergeRow(CBaseMergeRow& source) {
    SetMainCell(CModifyMergeRow::NewCell());
    CopyRow(source);
}

CModifyMergeRow::~CModifyMergeRow() = default;

void CModifyMergeRow::WriteModification(CMessage& message) {
    WriteVxObject(message, *this);
}

CModifyMergeCell* CModifyMergeRow::AddCell() {
    auto* cell = new CModifyMergeCell();
    GetCells().Add(cell);
    return cell;
}

std::unique_ptr<CBaseMergeCell> CModifyMergeRow::NewCell() const {
    return std::make_unique<CModifyMergeCell>();
}
