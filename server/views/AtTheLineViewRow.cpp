/*
 * Writes the cells of one crossing, either a competitor's lap or a flag row when the lap has no
 * competitor. Both variants must put the same sequence of cells, because the columns are matched
 * by position. The crossing's time and its predecessor's are copied at construction, so the gap
 * does not depend on the earlier row still being there.
 */
#include "server/views/AtTheLineViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyField.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/AtTheLineView.h"

#include <string>

namespace {

constexpr int kDifferenceDecimals = 2;

}  // namespace

CAtTheLineViewRow::CAtTheLineViewRow(uint32_t rowId, CAtTheLineView& view, const CLapRow& lap,
                                     int64_t previousTimeOfDay)
    : CBaseResultViewRow(rowId, view, lap.GetResultRow()),
      m_lineView(view),
      m_lap(&lap),
      m_timeOfDay(lap.GetPassingTime()),
      m_previousTimeOfDay(previousTimeOfDay) {}

CAtTheLineViewRow::~CAtTheLineViewRow() = default;

void CAtTheLineViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CLapRow& lap = *m_lap;
    const CResultRow* row = lap.GetResultRow();
    const CBaseCompetitor* competitor = row != nullptr ? row->GetCompetitor() : nullptr;
    // Past this check `row` is known to be non-null too, since the competitor was reached through
    // it; the code below relies on that.
    if (competitor == nullptr) {
        PutFlagCells(data);
        return;
    }
    PutCompetitorNameCells(*competitor, 255, kNeutral, kNeutral, false);
    PutFieldCells(data, CModifyField::kCompetitorFields, competitor->GetTexts(), kNeutral);

    uint8_t lapAttribute = 0;
    // Without the kNoTime test, a lap without a time would equal an unset best lap and be
    // highlighted. The colour reflects the standings when the row is made: first place by best lap
    // gives kRunBest, otherwise kPersonalBest.
    if (lap.GetLapTime() != kNoTime && lap.GetLapTime() == row->GetBestLap()) {
        lapAttribute =
            row->GetPosition(CResultRow::kOverallBestLap) == 1 ? kRunBest : kPersonalBest;
    }
    PutTimeCell(lap.GetLapTime(), lapAttribute);
    PutDoubleCell(lap.GetSpeed(), kNeutral);
    PutIntegerCell(static_cast<int32_t>(lap.GetLapNumber()), kNeutral);
    PutTimeCell(lap.GetElapsedTime());

    const int kind = m_lineView.GetOrderKind();
    const bool race =
        kind == CBaseResultView::kRaceOrder || kind == CBaseResultView::kRaceOrderByClass;
    PutIntegerCell(row->GetPosition(kind));
    // The class position follows the same basis as the overall one: class race position under the
    // two race orders, class best-lap position under the others.
    PutDWordCell(row->GetPosition(race ? CResultRow::kClass : CResultRow::kClassBestLap));
    PutTimeCell(m_timeOfDay);

    PutPreviousGapCell(lap);
    PutLapSectionCells(&lap, kNeutral, kGap);
}

void CAtTheLineViewRow::PutPreviousGapCell(const CLapRow& lap) {
    // With either time unknown there is no gap to compute, so the cell is blank with a value of 0.
    // This covers the first row, which has no predecessor.
    if (m_previousTimeOfDay == kNoTime || m_timeOfDay == kNoTime) {
        PutTimeCell(0, kGap, kDefaultDecimals, "");
        return;
    }
    const int64_t gap = m_timeOfDay - m_previousTimeOfDay;
    std::string text;
    if (lap.IsPitPassing()) {
        // Only the text is replaced for a pit passing; the cell's value remains the numeric gap.
        text = CLanguages::CurrentText("lgLabel_Pit");
    } else {
        // Whole seconds, the minutes folded in, and the view's gap decimals.
        char formatted[64] = "";
        FormatTimeSpan(formatted, sizeof formatted, gap, 1,
                       static_cast<unsigned>(m_lineView.GetDecimals(kDifferenceDecimals)), true);
        text = formatted;
    }
    PutTimeCell(gap, kGap, kDefaultDecimals, text.c_str());
}

// A default-constructed competitor and empty field texts fill the competitor columns. Cells that
// make no sense for a flag get a zero value with an explicit text. The gap stays blank, yet the
// row's time of day still serves as the start of the next row's gap.
void CAtTheLineViewRow::PutFlagCells(CBaseDataCommInterface* data) {
    const CLapRow& lap = *m_lap;
    const CBaseCompetitor nobody;
    PutCompetitorNameCells(nobody, 255, kNeutral, kNeutral, false);
    PutFieldCells(data, CModifyField::kCompetitorFields, {}, kNeutral);
    PutTimeCell(0, kNeutral, kDefaultDecimals, "FLAG");
    PutDoubleCell(0.0, kNeutral, "");
    PutIntegerCell(0, kNeutral, "");
    PutTimeCell(lap.GetElapsedTime());
    PutDWordCell(0, 0, "");
    PutDWordCell(0, 0, "");
    PutTimeCell(m_timeOfDay);
    PutTimeCell(0, kGap, kDefaultDecimals, "");
    PutLapSectionCells(&lap, kNeutral, kGap);
}
