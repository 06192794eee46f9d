/*
 * Turns one pit stop into cells: the competitor, the time of day, the leader's lap, the stop's own
 * lap and the pit sections, in the column order of CPitStopInfoView. The stop is held by
 * reference, so it must outlive the row.
 */
#include "server/views/PitStopInfoViewRow.h"

#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/views/PitStopInfoView.h"

CPitStopInfoViewRow::CPitStopInfoViewRow(uint32_t rowId, CPitStopInfoView& view,
                                         CResultRow* resultRow, const CPitResult& pitStop)
    : CBaseResultViewRow(rowId, view, resultRow), m_pitStop(pitStop) {}

CPitStopInfoViewRow::~CPitStopInfoViewRow() = default;

void CPitStopInfoViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    const CLapRow* lap = m_pitStop.GetLap();
    // Without a competitor the row stays with no cells at all, since the old ones are already
    // cleared.
    if (resultRow == nullptr || resultRow->GetCompetitor() == nullptr) {
        return;
    }
    PutCompetitorCells(data, *resultRow->GetCompetitor(), false,
                       lap != nullptr ? lap->GetDriver() : CResultRow::kNoDriver, 0,
                       GetNamesInUppercase());
    PutTimeCell(lap != nullptr ? lap->GetPassingTime() : CLapRow::kNoTime);
    PutIntegerCell(lap != nullptr ? static_cast<int32_t>(lap->GetLeaderLaps()) : 0);
    // The lap number comes from the stop itself, so it is shown even when the stop has no lap row
    // and the cells before it fall back to no time and 0.
    PutIntegerCell(static_cast<int32_t>(m_pitStop.GetLapNumber()));
    PutPitSectionCells(&m_pitStop, 0, 0);
}
