/*
 * Writes one competitor's cells in the column order that CSequencerView::DefineColumns sets up:
 * position, marker, names, then the timeline states.
 */
#include "server/views/SequencerViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorStatusText.h"
#include "server/results/ResultRow.h"
#include "server/views/SequencerView.h"

namespace {

constexpr uint8_t kNeutral = 16;

}  // namespace

CSequencerViewRow::CSequencerViewRow(CSequencerView& view, CResultRow* resultRow)
    : CBaseResultViewRow(static_cast<uint32_t>(resultRow->GetCompetitorId()), view, resultRow),
      m_orderKind(view.GetOrderKind()),
      m_timelineCells(view.GetTimelineCells()) {}

CSequencerViewRow::~CSequencerViewRow() = default;

void CSequencerViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    const CResultRow& row = *GetResultRow();
    // A default competitor stands in when the result row has none, so the calls below need no null
    // test.
    static const CBaseCompetitor kNobody;
    const CBaseCompetitor& competitor =
        row.GetCompetitor() != nullptr ? *row.GetCompetitor() : kNobody;
    const uint16_t position = row.GetPosition(m_orderKind);
    SetPosition(static_cast<int16_t>(position));
    PutIntegerCell(position);
    // The status marker wins; the result row's own marker counts when the status gives 0 and the
    // marker has not expired.
    uint8_t marker = CompetitorStatusMarker(competitor.GetStatus());
    if (marker == 0 && !row.IsMarkerExpired()) {
        marker = row.GetMarker(m_orderKind);
    }
    PutIntegerCell(marker);
    PutCompetitorNameCells(competitor, 255, kNeutral, kNeutral, false);

    // The track's states, then the pit lane's, as many as there are cells.
    size_t written = 0;
    // With 5 cells, 4 track and 3 pit states give the 4 track states and the first pit state; 3
    // and 1 leave one cell for the 0 below.
    for (const auto* states : {&row.GetTrackSequence(), &row.GetPitSequence()}) {
        for (size_t index = 0; index < states->size() && written < m_timelineCells; ++index) {
            PutDWordCell((*states)[index]);
            ++written;
        }
    }
    for (; written < m_timelineCells; ++written) {
        PutDWordCell(0);
    }
}
