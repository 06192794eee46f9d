#include "server/views/LapsOfCompetitorViewRow.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"

#include <string>

namespace {

constexpr int kShortForm = 1;
constexpr unsigned kDiffDecimals = 3;
constexpr uint8_t kPersonalBest = 3;

std::string SignedDiff(int64_t difference) {
    char text[64] = "";
    FormatDiffTime(text, sizeof text, difference, true, kShortForm, kDiffDecimals);
    return text;
}

}  // namespace

CLapsOfCompetitorViewRow::CLapsOfCompetitorViewRow(uint32_t rowId, CBaseResultView& view,
                                                   const CLapRow& lap, const CLapRow* previous,
                                                   uint32_t groupKey)
    : CBaseResultViewRow(rowId, view, lap.GetResultRow()), m_lap(&lap), m_previous(previous) {
    SetCaptionKey(groupKey);
}

CLapsOfCompetitorViewRow::~CLapsOfCompetitorViewRow() = default;

void CLapsOfCompetitorViewRow::Reset(uint32_t rowId, const CLapRow& lap, const CLapRow* previous,
                                     uint32_t groupKey) {
    Renew(rowId, lap.GetResultRow());
    SetCaptionKey(groupKey);
    m_lap = &lap;
    m_previous = previous;
}

void CLapsOfCompetitorViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    PutStringCell(LapText(*m_lap));
    PutStringCell(TimeText(m_lap->GetLapTime()),
                  resultRow != nullptr ? LapTimeAttribute(*m_lap, *resultRow) : 0);
    PutStringCell(resultRow != nullptr ? DiffText(*m_lap, *resultRow) : std::string());
    PutStringCell(GapText(*m_lap, m_previous));
    PutStringCell(TimeText(m_lap->GetPassingTime()));
    PutLapSectionCells(m_lap, 0, 0);
}

std::string CLapsOfCompetitorViewRow::LapText(const CLapRow& lap) {
    const std::string number = std::to_string(lap.GetLapNumber());
    return lap.IsPitPassing() ? "p" + number : number;
}

std::string CLapsOfCompetitorViewRow::TimeText(int64_t time) {
    char text[64] = "";
    FormatTimeSpan(text, sizeof text, time, kShortForm,
                   static_cast<unsigned>(GetDefaultTimeDecimals(1)), false);
    return text;
}

std::string CLapsOfCompetitorViewRow::DiffText(const CLapRow& lap, const CResultRow& row) {
    if (lap.GetLapTime() == CLapRow::kNoTime || row.GetBestLap() == CLapRow::kNoTime) {
        return std::string();
    }
    return SignedDiff(lap.GetLapTime() - row.GetBestLap());
}

std::string CLapsOfCompetitorViewRow::GapText(const CLapRow& lap, const CLapRow* previous) {
    if (previous == nullptr || previous->GetLapTime() == CLapRow::kNoTime ||
        lap.GetLapTime() == CLapRow::kNoTime) {
        return std::string();
    }
    return SignedDiff(lap.GetLapTime() - previous->GetLapTime());
}

uint8_t CLapsOfCompetitorViewRow::LapTimeAttribute(const CLapRow& lap, const CResultRow& row) {
    return row.GetBestLap() != CLapRow::kNoTime && lap.GetLapTime() == row.GetBestLap()
               ? kPersonalBest
               : 0;
}
