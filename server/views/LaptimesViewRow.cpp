/*
 * Turns one lap into the cells of its table row and leaves them alone while nothing that feeds
 * them has changed. MakeValues condenses the lap, the lap before it and the result row's best lap
 * into one comparable Values. FillCells compares that and the lap's section values with what the
 * last fill kept, and has PutCells write the row again on a difference. Cells taken from a
 * competitor's record stand outside this comparison, so a row that shows them is written by each
 * FillCells.
 */
#include "server/views/LaptimesViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/LaptimesView.h"

#include <bit>

namespace {

// Cell attributes: the first marks the lap number of a pit lap, the other two mark the lap time.
constexpr uint8_t kPitLap = 11;
constexpr uint8_t kPersonalBest = 3;
constexpr uint8_t kRunBest = 4;

}  // namespace

CLaptimesViewRow::CLaptimesViewRow(uint32_t rowId, CLaptimesView& view, CResultRow* resultRow,
                                   const CLapRow& lap, const CLapRow* previous)
    : CBaseResultViewRow(rowId, view, resultRow),
      m_laptimesView(view),
      m_lap(&lap),
      m_previous(previous) {}

CLaptimesViewRow::~CLaptimesViewRow() = default;

// The held values and m_valuesHeld are left as they are, so the next FillCells compares the new
// lap with the values of the old one.
void CLaptimesViewRow::Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap,
                             const CLapRow* previous) {
    Renew(rowId, resultRow);
    m_lap = &lap;
    m_previous = previous;
}

CLaptimesViewRow::Values CLaptimesViewRow::MakeValues() const {
    Values values;
    const CResultRow* resultRow = GetResultRow();
    values.lapTime = m_lap->GetLapTime();
    const int64_t best = resultRow != nullptr ? resultRow->GetBestLap() : CLapRow::kNoTime;
    // A best other than kNoTime implies a result row, so the pointer can be used below. Every lap
    // equal to the best is marked, not just the first: with a best of 61500, two laps of 61500
    // both get the attribute.
    if (best != CLapRow::kNoTime && values.lapTime == best) {
        const bool holdsRunBest = resultRow->GetPosition(CResultRow::kOverallBestLap) == 1;
        values.lapTimeAttribute = holdsRunBest ? kRunBest : kPersonalBest;
    }
    // Positive means slower: 61500 after a lap of 61200 gives 300. The first lap has no
    // predecessor and gets 0.
    values.gap = m_previous != nullptr ? values.lapTime - m_previous->GetLapTime() : 0;
    values.diff = best != CLapRow::kNoTime ? values.lapTime - best : 0;
    values.competitorId = static_cast<uint32_t>(m_lap->GetCompetitorId());
    values.passingTime = m_lap->GetPassingTime();
    values.photocellTime = m_lap->GetPhotocellTime();
    values.leaderLaps = m_lap->GetLeaderLaps();
    values.lapNumber = m_lap->GetLapNumber();
    // Kept as bits because a NaN never equals itself: held as a double, a NaN speed would make the
    // row differ on each fill.
    values.speedBits = std::bit_cast<uint64_t>(m_lap->GetSpeed());
    values.flags = m_lap->GetFlags();
    values.hits = m_lap->GetHits();
    values.strength = m_lap->GetStrength();
    values.noise = m_lap->GetNoise();
    // PutCells does not use this itself; it takes part in the comparison, so that a changed
    // default makes the row be written again.
    values.timeDecimals = GetDefaultTimeDecimals(1);
    return values;
}

void CLaptimesViewRow::FillCells(CBaseDataCommInterface* data) {
    const CResultRow* resultRow = GetResultRow();
    const CBaseCompetitor* competitor = m_laptimesView.HasCompetitorInfo() && resultRow != nullptr
                                            ? resultRow->GetCompetitor()
                                            : nullptr;
    const Values values = MakeValues();
    // The competitor's cells come from its record and the store: such a row is always written.
    if (competitor == nullptr && m_valuesHeld && values == m_values &&
        HasLapSectionValues(m_lap, m_sections)) {
        return;
    }
    m_values = values;
    // Has to come before PutCells, which writes the section cells from m_sections.
    GetLapSectionValues(m_lap, m_sections);
    // False once competitor cells follow, so that neither the check above nor KeepOrFill takes
    // such a row for one made of the held values alone.
    m_valuesHeld = competitor == nullptr;
    PutCells(m_values);
    if (competitor != nullptr) {
        PutCompetitorCells(data, *competitor, false, CResultRow::kNoDriver, 0,
                           GetNamesInUppercase());
    }
}

// The order of the calls is the order of the cells, and the competitor's cells are appended after
// them by FillCells.
void CLaptimesViewRow::PutCells(const Values& values) {
    ClearCells();
    PutDWordCell(values.competitorId);
    PutTimeCell(values.passingTime);
    PutTimeCell(values.photocellTime);
    PutIntegerCell(static_cast<int32_t>(values.leaderLaps));
    PutIntegerCell(static_cast<int32_t>(values.lapNumber),
                   (values.flags & CLapRow::kFlagPit) != 0 ? kPitLap : 0);
    PutTimeCell(values.lapTime, values.lapTimeAttribute);
    PutDoubleCell(std::bit_cast<double>(values.speedBits));
    PutDiffCell(values.gap);
    PutDiffCell(values.diff);
    PutDWordCell(values.flags);
    PutIntegerCell(values.hits);
    PutIntegerCell(values.strength);
    PutIntegerCell(values.noise);
    PutLapSectionCells(m_sections, 0, 0);
}
