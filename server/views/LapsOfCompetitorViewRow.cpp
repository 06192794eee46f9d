/*
 * Writes one lap as text cells and supplies the lap values and texts that the driver-block rows
 * use too. MakeLapValues copies everything the fixed cells depend on into a plain struct, and the
 * static text functions work from such values or a time alone, without looking at the lap again.
 * FillCells compares fresh values with those of the last fill and leaves the cells as they are
 * when nothing differs. A number that affects a text must therefore be part of the compared
 * values.
 */
#include "server/views/LapsOfCompetitorViewRow.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"

#include <string>

namespace {

constexpr int kShortForm = 1;
// Differences have three decimals whatever the default for times is, so DiffText and GapText need
// no decimals from the values.
constexpr unsigned kDiffDecimals = 3;
constexpr uint8_t kPersonalBest = 3;

std::string SignedDiff(int64_t difference) {
    char text[64] = "";
    FormatDiffTime(text, sizeof text, difference, true, kShortForm, kDiffDecimals);
    return text;
}

}  // namespace

CLapsOfCompetitorViewRow::CLapsOfCompetitorViewRow(uint32_t rowId, CBaseResultView& view,
                                                   CResultRow* resultRow, const CLapRow& lap,
                                                   const CLapRow* previous, uint32_t groupKey)
    : CBaseResultViewRow(rowId, view, resultRow), m_lap(&lap), m_previous(previous) {
    SetCaptionKey(groupKey);
}

CLapsOfCompetitorViewRow::~CLapsOfCompetitorViewRow() = default;

// The held values stay, so that FillCells can find the cells already right for the new lap.
void CLapsOfCompetitorViewRow::Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap,
                                     const CLapRow* previous, uint32_t groupKey) {
    Renew(rowId, resultRow);
    SetCaptionKey(groupKey);
    m_lap = &lap;
    m_previous = previous;
}

void CLapsOfCompetitorViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    const LapValues values = MakeLapValues(*m_lap, m_previous, GetResultRow());
    // m_valuesHeld covers the first fill, when m_values has only defaults and no cell has been
    // written from them.
    if (m_valuesHeld && values == m_values && HasLapSectionValues(m_lap, m_sections)) {
        return;
    }
    m_values = values;
    GetLapSectionValues(m_lap, m_sections);
    m_valuesHeld = true;
    ClearCells();
    PutStringCell(LapText(m_values));
    PutStringCell(TimeText(m_values.lapTime, m_values.timeDecimals), m_values.lapTimeAttribute);
    PutStringCell(DiffText(m_values));
    PutStringCell(GapText(m_values));
    PutStringCell(TimeText(m_values.passingTime, m_values.timeDecimals));
    PutLapSectionCells(m_sections, 0, 0);
}

CLapsOfCompetitorViewRow::LapValues CLapsOfCompetitorViewRow::MakeLapValues(const CLapRow& lap,
                                                                            const CLapRow* previous,
                                                                            const CResultRow* row) {
    LapValues values;
    values.lapTime = lap.GetLapTime();
    values.passingTime = lap.GetPassingTime();
    values.lapNumber = lap.GetLapNumber();
    values.pit = lap.IsPitPassing();
    // Read afresh for each lap and compared with the rest, so a change of the default decimals
    // makes the row write its times again.
    values.timeDecimals = GetDefaultTimeDecimals(1);
    if (row != nullptr) {
        values.lapTimeAttribute = LapTimeAttribute(lap, *row);
        // Both times must exist, or the subtraction would work on the no-time mark. With a lap of
        // 62500 and a best of 61200 the difference is 1300; on the best lap itself it is 0.
        values.hasDiff =
            lap.GetLapTime() != CLapRow::kNoTime && row->GetBestLap() != CLapRow::kNoTime;
        values.diff = values.hasDiff ? lap.GetLapTime() - row->GetBestLap() : 0;
    }
    values.hasGap = previous != nullptr && previous->GetLapTime() != CLapRow::kNoTime &&
                    lap.GetLapTime() != CLapRow::kNoTime;
    // Negative when this lap was faster: 61200 after 62500 gives -1300. Without a gap it is set to
    // 0, so that a meaningless number cannot make two equal rows differ.
    values.gap = values.hasGap ? lap.GetLapTime() - previous->GetLapTime() : 0;
    return values;
}

std::string CLapsOfCompetitorViewRow::LapText(const LapValues& values) {
    const std::string number = std::to_string(values.lapNumber);
    return values.pit ? "p" + number : number;
}

std::string CLapsOfCompetitorViewRow::TimeText(int64_t time, int decimals) {
    char text[64] = "";
    FormatTimeSpan(text, sizeof text, time, kShortForm, static_cast<unsigned>(decimals), false);
    return text;
}

std::string CLapsOfCompetitorViewRow::DiffText(const LapValues& values) {
    return values.hasDiff ? SignedDiff(values.diff) : std::string();
}

std::string CLapsOfCompetitorViewRow::GapText(const LapValues& values) {
    return values.hasGap ? SignedDiff(values.gap) : std::string();
}

std::string CLapsOfCompetitorViewRow::TimeText(int64_t time) {
    return TimeText(time, GetDefaultTimeDecimals(1));
}

uint8_t CLapsOfCompetitorViewRow::LapTimeAttribute(const CLapRow& lap, const CResultRow& row) {
    // The best lap is tested first, since otherwise a lap without a time would match a competitor
    // without a best lap. Every lap that equals the best time gets the mark, not just the first.
    return row.GetBestLap() != CLapRow::kNoTime && lap.GetLapTime() == row.GetBestLap()
               ? kPersonalBest
               : 0;
}
