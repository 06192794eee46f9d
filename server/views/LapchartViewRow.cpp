/*
 * Writes the cells of one lap chart row in one of three layouts: the heading with names, the
 * normal row with start numbers, or the special row with figures. Each layout writes cells for all
 * positions of the view, filling in where the row has fewer laps, so that every row is as wide as
 * the columns. The laps are borrowed, so FillCells has to run before ForgetLaps.
 */
#include "server/views/LapchartViewRow.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/LapchartView.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

const CBaseCompetitor* CompetitorOf(const CLapRow& lap) {
    return lap.GetResultRow() != nullptr ? lap.GetResultRow()->GetCompetitor() : nullptr;
}

}  // namespace

// The view is held by reference and must outlive the row. The position count is copied, so a later
// recount does not change this row's width.
CLapchartViewRow::CLapchartViewRow(uint32_t rowId, const CLapchartView& view, uint16_t lapNumber,
                                   std::vector<const CLapRow*> laps, bool heading)
    : CBaseViewRow(rowId, view.GetParameters()),
      m_view(view),
      m_lapNumber(lapNumber),
      m_positions(view.GetPositionCount()),
      m_laps(std::move(laps)),
      m_heading(heading) {
    // A competitor missing from the run's list when the columns were made has no column: a row
    // wider than the columns would garble every row a client reads after it.
    if (m_laps.size() > m_positions) {
        // Cuts from the end: of 22 laps on 20 positions the last two to cross are left out.
        m_laps.resize(m_positions);
    }
}

CLapchartViewRow::~CLapchartViewRow() = default;

void CLapchartViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    if (m_heading) {
        FillHeading();
    } else if (m_view.IsSpecial()) {
        FillSpecial();
    } else {
        FillNormal();
    }
}

void CLapchartViewRow::FillHeading() {
    PutStringCell(CLanguages::CurrentText("lgHeader_Competitors"));
    // The heading belongs to no lap, so its lap cell is 0.
    PutIntegerCell(0);
    for (size_t position = 0; position < m_positions; ++position) {
        const CBaseCompetitor* competitor =
            position < m_laps.size() ? CompetitorOf(*m_laps[position]) : nullptr;
        if (competitor != nullptr) {
            PutStringCell(competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName) + " (" +
                          competitor->GetNumber() + ")");
        } else {
            PutStringCell("-");
        }
    }
}

void CLapchartViewRow::FillNormal() {
    // Keeps the place of the competitors column, which only the heading fills with text.
    PutStringCell(std::string());
    PutIntegerCell(m_lapNumber);
    for (size_t position = 0; position < m_positions; ++position) {
        const CBaseCompetitor* competitor =
            position < m_laps.size() ? CompetitorOf(*m_laps[position]) : nullptr;
        PutStringCell(competitor != nullptr ? competitor->GetNumber() : std::string());
    }
}

void CLapchartViewRow::FillSpecial() {
    PutIntegerCell(m_lapNumber);
    for (size_t position = 0; position < m_positions; ++position) {
        if (position < m_laps.size()) {
            const CLapRow& lap = *m_laps[position];
            PutDWordCell(static_cast<uint32_t>(lap.GetCompetitorId()));
            PutDWordCell(lap.GetFlags());
            // The laps behind the leader; a lap never stands ahead of the leader's count.
            const uint32_t behind = lap.GetLeaderLaps() > lap.GetLapNumber()
                                        ? lap.GetLeaderLaps() - lap.GetLapNumber()
                                        : 0;
            PutDWordCell(behind);
        } else {
            // An empty position still takes three cells, or the positions after it would shift.
            PutDWordCell(kNone);
            PutDWordCell(kNone);
            PutIntegerCell(0);
        }
    }
}
