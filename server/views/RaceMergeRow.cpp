/*
 * Writes the cells of one race merge row in a fixed order: the leading cells, the merged laps and
 * time, the name of a source with the same laps, the gaps, one cell per source run, and the source
 * total times.
 */
#include "server/views/RaceMergeRow.h"

#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/results/MergeCellFields.h"

#include <string>

namespace Fields = MergeCellFields;

namespace {

// Statuses whose source results count nothing (did not finish, retired).
bool ShowsNoSourceResults(uint8_t status) {
    return status == 4 || status == 5;
}

}  // namespace

CRaceMergeRow::~CRaceMergeRow() = default;

void CRaceMergeRow::FillCells(CBaseDataCommInterface* data) {
    PutLeadingCells(data);
    CBaseMergeRow& row = GetMergeRow();
    const CBaseMergeCell& merged = row.GetMainCell();
    const uint16_t laps = Fields::Laps(merged);
    PutIntegerCell(laps);
    PutTimeCell(Fields::ElapsedTime(merged));
    PutStringCell(FirstSourceName(
        data, [laps](const CBaseMergeCell& cell) { return Fields::Laps(cell) == laps; }, "-"));
    PutDiffCell(Fields::GapToFirst(row));
    PutDiffCell(Fields::GapToPrevious(row));
    const bool out = ShowsNoSourceResults(row.GetStatus());
    for (const uint32_t source : GetMerge().GetRunIds()) {
        const CBaseMergeCell* cell = FindSourceCell(source);
        // A source without a result still gets a cell, so the later ones keep their places; a
        // competitor who is out shows dashes here while the merged laps and time remain.
        if (cell == nullptr || out) {
            PutStringCell("-");
            continue;
        }
        PutStringCell(std::to_string(Fields::Laps(*cell)) + "  [" +
                      CompactTime(Fields::ElapsedTime(*cell)) + "]");
    }
    PutSourceTotalTimeCells();
}
