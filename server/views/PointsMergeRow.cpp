/*
 * Fills the row of one competitor in a points merge, first from the merged cell and then with one
 * cell for each source run, followed by the source total times. The source cells follow the order
 * of the merge's run ids.
 */
#include "server/views/PointsMergeRow.h"

#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/results/MergeCellFields.h"

#include <string>

namespace Fields = MergeCellFields;

CPointsMergeRow::~CPointsMergeRow() = default;

void CPointsMergeRow::FillCells(CBaseDataCommInterface* data) {
    PutLeadingCells(data);
    CBaseMergeRow& row = GetMergeRow();
    const CBaseMergeCell& merged = row.GetMainCell();
    PutStringCell(FormatNumber(Fields::Points(merged)));
    // A points merge keeps whole points in its differences.
    const int64_t toLeader = Fields::GapToFirst(row);
    const int64_t toAhead = Fields::GapToPrevious(row);
    // The two differences are shown or hidden together: if either one is missing, both cells read
    // "-".
    const bool none = toLeader == kNoTime || toAhead == kNoTime;
    PutStringCell(none ? "-" : FormatNumber(static_cast<double>(toLeader)));
    PutStringCell(none ? "-" : FormatNumber(static_cast<double>(toAhead)));
    PutIntegerCell(Fields::Laps(merged));
    PutTimeCell(Fields::ElapsedTime(merged));
    PutTimeCell(Fields::BestLap(merged));
    for (const uint32_t source : GetMerge().GetRunIds()) {
        const CBaseMergeCell* cell = FindSourceCell(source);
        // A source without a cell gives "--". A text replaces the number only when the points are
        // 0: a text with 0 points shows the text, a text with 5 points shows 5, and 0 points
        // without a text shows the number 0.
        if (cell == nullptr) {
            PutStringCell("--");
        } else if (!cell->GetText().empty() && Fields::Points(*cell) == 0.0) {
            PutStringCell(cell->GetText());
        } else {
            PutStringCell(FormatNumber(Fields::Points(*cell)));
        }
    }
    PutSourceTotalTimeCells();
}
