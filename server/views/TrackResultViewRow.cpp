/*
 * Fills the cells of one stint row from the stint and the competitor of its result row, in the
 * column order of CTrackResultView.
 */
#include "server/views/TrackResultViewRow.h"

#include "server/results/ResultRow.h"
#include "server/results/TrackResult.h"
#include "server/views/TrackResultView.h"

#include <string>

// The stint is kept by reference, so the row must be dropped before the result row lets go of that
// stint.
CTrackResultViewRow::CTrackResultViewRow(uint32_t rowId, CTrackResultView& view,
                                         CResultRow* resultRow, const CTrackResult& stint,
                                         int32_t number)
    : CBaseResultViewRow(rowId, view, resultRow), m_stint(stint), m_number(number) {}

CTrackResultViewRow::~CTrackResultViewRow() = default;

void CTrackResultViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    // Without a result row or competitor the row stays without cells, since the competitor is
    // dereferenced below.
    if (resultRow == nullptr || resultRow->GetCompetitor() == nullptr) {
        return;
    }
    PutIntegerCell(m_number);
    // A stint without a start lap has no driver: the competitor's own name stands for it.
    PutCompetitorCells(data, *resultRow->GetCompetitor(), false, m_stint.GetStartDriver(), 0,
                       GetNamesInUppercase());
    PutIntegerCell(static_cast<int32_t>(m_stint.GetStartLap()));
    PutTimeCell(m_stint.GetStartTime());
    const auto endLap = static_cast<int32_t>(m_stint.GetEndLap());
    // An open stint hands over "-" as text beside its end lap; a closed one hands over no text.
    PutIntegerCell(endLap, 0, m_stint.IsOpen() ? "-" : nullptr);
    PutTimeCell(m_stint.GetEndTime());
    PutTimeCell(m_stint.GetStintTime());
}
