/*
 * Fills one line of the standings at a leader lap from two sources: the result row tells who the
 * competitor is, and the lap row given to the constructor supplies the times, speed and lap
 * number. The view stores each difference and gap through the setters, so it has to do that before
 * FillCells writes them out.
 */
#include "server/views/ResultOfLapViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/ResultOfLapView.h"

CResultOfLapViewRow::CResultOfLapViewRow(uint32_t rowId, CResultOfLapView& view,
                                         CResultRow* resultRow, const CLapRow* lap)
    : CBaseResultViewRow(rowId, view, resultRow), m_lap(lap) {
    SetCaptionKey(1);
}

CResultOfLapViewRow::~CResultOfLapViewRow() = default;

uint32_t CResultOfLapViewRow::GetLapNumber() const {
    return m_lap != nullptr ? m_lap->GetLapNumber() : 0;
}

int64_t CResultOfLapViewRow::GetTotalTime() const {
    return m_lap != nullptr ? m_lap->GetElapsedTime() : CLapRow::kNoTime;
}

void CResultOfLapViewRow::FillCells(CBaseDataCommInterface* data) {
    // The Put calls name no column, so their order alone decides where a value lands.
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    PutIntegerCell(GetPosition());
    if (resultRow != nullptr && resultRow->GetCompetitor() != nullptr) {
        PutCompetitorCells(data, *resultRow->GetCompetitor(), true, CResultRow::kNoDriver, 0,
                           GetNamesInUppercase());
    }
    // A row without a lap still writes these cells, as no time, 0.0 and lap 0, so the later cells
    // keep their places.
    PutTimeCell(m_lap != nullptr ? m_lap->GetLapTime() : CLapRow::kNoTime);
    PutDoubleCell(m_lap != nullptr ? m_lap->GetSpeed() : 0.0);
    PutIntegerCell(static_cast<int32_t>(GetLapNumber()));
    PutTimeCell(GetTotalTime());
    PutDiffCell(m_difference);
    PutDiffCell(m_gap);
}
