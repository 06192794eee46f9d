/*
 * Writes the cells of a driver heading, lap, best-lap or blank row, always eight fixed cells
 * followed by the section cells, so that they line up with the view's columns. FillCells first
 * lets FillLap try; that gathers the lap's values, compares them with those of the last fill and
 * rewrites the cells only when something differs. The other kinds are cleared and written on every
 * call. Section values all come from MakeSectionValues, whether to be stored, compared or shown,
 * and PutSectionTexts turns them into texts.
 */
#include "server/views/LapsOfCompetitorViewExRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/SectionResult.h"
#include "server/views/BaseResultView.h"
#include "server/views/LapsOfCompetitorViewRow.h"

#include <bit>
#include <string>
#include <utility>

namespace {

constexpr uint8_t kHeading = 12;
constexpr int kShortForm = 1;
constexpr int kFixedDecimals = 6;
// This and the next one are arguments to the view's GetDecimals; the decimals shown are what it
// returns, not these numbers. kFixedDecimals, by contrast, goes straight to the formatting.
constexpr int kSectionDecimals = 0;
constexpr int kSpeedDecimals = 1;

using Texts = CLapsOfCompetitorViewRow;

}  // namespace

CLapsOfCompetitorViewExRow::CLapsOfCompetitorViewExRow(uint32_t rowId, CBaseResultView& view,
                                                       CResultRow* resultRow, Kind kind,
                                                       uint32_t groupKey, const CLapRow* lap,
                                                       const CLapRow* previous, uint8_t driver)
    : CBaseResultViewRow(rowId, view, resultRow),
      m_kind(kind),
      m_lap(lap),
      m_previous(previous),
      m_driver(driver) {
    SetCaptionKey(groupKey);
}

CLapsOfCompetitorViewExRow::~CLapsOfCompetitorViewExRow() = default;

// Leaves the held values alone: they describe the cells from the last fill, and FillLap needs them
// to see whether the new lap would give the same texts. The lap memo is not touched either; the
// caller sets it afterwards.
void CLapsOfCompetitorViewExRow::Reset(uint32_t rowId, CResultRow* resultRow, Kind kind,
                                       uint32_t groupKey, const CLapRow* lap,
                                       const CLapRow* previous, uint8_t driver) {
    Renew(rowId, resultRow);
    SetCaptionKey(groupKey);
    m_kind = kind;
    m_lap = lap;
    m_previous = previous;
    m_driver = driver;
}

void CLapsOfCompetitorViewExRow::FillCells(CBaseDataCommInterface* /*data*/) {
    if (FillLap()) {
        return;
    }
    // The cells are about to stop matching the held values. Were this left true, a later reuse for
    // a lap with those same values would keep the heading's cells.
    m_valuesHeld = false;
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    const CBaseCompetitor* competitor = resultRow != nullptr ? resultRow->GetCompetitor() : nullptr;
    const std::string empty;
    PutStringCell(empty);
    if (m_kind == Kind::kDriverHeader) {
        PutStringCell(competitor != nullptr ? competitor->GetDriverName(m_driver) : empty,
                      kHeading);
    } else if (m_kind == Kind::kBestLap) {
        // A best-lap row without a lap still shows its label and colon, with nothing after them.
        const std::string time =
            m_lap != nullptr ? Texts::TimeText(m_lap->GetLapTime()) : std::string();
        PutStringCell(CLanguages::CurrentText("lgHeader_BestTm") + ": " + time, kHeading);
    } else {
        PutStringCell(empty);
    }
    // Lap time, difference, gap, time of day, speed and flag stay empty; with the two cells above
    // that makes the eight fixed ones.
    for (int cell = 0; cell < 6; ++cell) {
        PutStringCell(empty);
    }
    // Without a lap no section has a result, but each keeps its column bits, so one empty cell
    // goes out per section column.
    GetSectionValues(nullptr, m_sections);
    PutSectionTexts(m_sections);
}

bool CLapsOfCompetitorViewExRow::FillLap() {
    const CResultRow* resultRow = GetResultRow();
    if (m_kind != Kind::kLap || m_lap == nullptr || resultRow == nullptr) {
        return false;
    }
    Values values;
    values.lap = Texts::MakeLapValues(*m_lap, m_previous, resultRow);
    // Kept as bits so that equality is exact: a NaN speed compares equal to itself here, while as
    // a double it would never match and the row would be rewritten on every fill.
    values.speedBits = std::bit_cast<uint64_t>(m_lap->GetSpeed());
    values.flagText = GetRunFlagText(m_lap->GetFlagKind());
    // The sections are compared last, since that walks the whole section list and is needed only
    // when all else is equal.
    if (m_valuesHeld && values == m_values && HasSectionValues(m_lap, m_sections)) {
        return true;
    }
    m_values = std::move(values);
    GetSectionValues(m_lap, m_sections);
    m_valuesHeld = true;
    // Refers to the held copy, as the local values have been moved from. Writing from what is held
    // keeps cells and held values in step.
    const Texts::LapValues& lap = m_values.lap;
    const std::string empty;
    ClearCells();
    PutStringCell(Texts::LapText(lap));
    PutStringCell(empty);
    PutStringCell(Texts::TimeText(lap.lapTime, lap.timeDecimals), lap.lapTimeAttribute);
    PutStringCell(Texts::DiffText(lap));
    PutStringCell(Texts::GapText(lap));
    PutStringCell(Texts::TimeText(lap.passingTime, lap.timeDecimals));
    PutStringCell(FormatFixed(std::bit_cast<double>(m_values.speedBits), kFixedDecimals));
    PutStringCell(m_values.flagText);
    PutSectionTexts(m_sections);
    return true;
}

CBaseResultViewRow::SectionValues CLapsOfCompetitorViewExRow::MakeSectionValues(
    size_t index, const CLapRow* lap) const {
    using List = CBaseResultView::SectionList;
    const CBaseResultView& view = GetView();
    SectionValues values;
    const CBaseSection* section = view.GetSection(List::kResult, index);
    // DefineColumns adds no column for a missing section, and the untouched default values go back
    // here.
    if (section == nullptr) {
        return values;
    }
    // Bit 1 asks for a speed cell and bit 2 for a time cell, so a section showing both has 3.
    values.columns = static_cast<uint8_t>((CBaseResultView::ShowsSpeed(*section) ? 1 : 0) |
                                          (CBaseResultView::ShowsTime(*section) ? 2 : 0));
    // A lap keeps its results by the section's place among the sections of the lap.
    const uint8_t lapIndex = section->GetTrackSectionIndex();
    CLapValuesMemo::Section result;
    // A heading or blank row has no lap, and a section may have no place among the lap's sections;
    // either way the result stays at its default and nothing is looked up.
    if (lap != nullptr && lapIndex != CBaseSection::kNoIndex) {
        result = m_lapMemo != nullptr
                     ? m_lapMemo->GetSection(m_lapMemoPlace, lapIndex)
                     : CLapValuesMemo::MakeSection(lap->GetSectionResult(lapIndex));
    }
    values.hasResult = result.hasResult;
    // Without a result the decimals are left out, so a change of decimals does not cause empty
    // cells to be written again.
    if (result.hasResult) {
        values.stopped = result.stopped;
        values.time = result.time;
        values.speedBits = result.speedBits;
        values.speedDecimals = static_cast<int8_t>(view.GetDecimals(kSpeedDecimals));
        values.timeDecimals = static_cast<int8_t>(view.GetDecimals(kSectionDecimals));
    }
    return values;
}

void CLapsOfCompetitorViewExRow::GetSectionValues(const CLapRow* lap,
                                                  LapSectionValues& values) const {
    using List = CBaseResultView::SectionList;
    const size_t count = GetView().GetSectionCount(List::kResult);
    values.clear();
    // Missing sections get an entry as well, so entry i belongs to section i, which
    // HasSectionValues relies on.
    for (size_t index = 0; index < count; ++index) {
        values.push_back(MakeSectionValues(index, lap));
    }
}

bool CLapsOfCompetitorViewExRow::HasSectionValues(const CLapRow* lap,
                                                  const LapSectionValues& held) const {
    using List = CBaseResultView::SectionList;
    const size_t count = GetView().GetSectionCount(List::kResult);
    // Also guards the indexing below, as the section list may have changed in length since the
    // last fill.
    if (held.size() != count) {
        return false;
    }
    for (size_t index = 0; index < count; ++index) {
        // Made one at a time and dropped, so the check ends at the first difference without
        // building a second list.
        if (!(MakeSectionValues(index, lap) == held[index])) {
            return false;
        }
    }
    return true;
}

void CLapsOfCompetitorViewExRow::PutSectionTexts(const LapSectionValues& values) {
    for (const SectionValues& section : values) {
        // The order of the tests matters: no result gives an empty text, and a stop replaces both
        // figures, so a section with two columns shows STOP in each.
        const auto text = [&section](bool speed) -> std::string {
            if (!section.hasResult) {
                return std::string();
            }
            if (section.stopped) {
                return "STOP";
            }
            if (speed) {
                return FormatFixed(std::bit_cast<double>(section.speedBits), section.speedDecimals);
            }
            char time[64] = "";
            FormatTimeSpan(time, sizeof time, section.time, kShortForm,
                           static_cast<unsigned>(section.timeDecimals), false);
            return time;
        };
        // Speed comes before time, so with both columns the speed stands under the plain section
        // name and the time under the name with the added time text.
        if ((section.columns & 1) != 0) {
            PutStringCell(text(true));
        }
        if ((section.columns & 2) != 0) {
            PutStringCell(text(false));
        }
    }
}
