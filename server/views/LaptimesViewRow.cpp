#include "server/views/LaptimesViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/views/LaptimesView.h"

namespace {

constexpr uint8_t kPitLap = 11;
constexpr uint8_t kPersonalBest = 3;
constexpr uint8_t kRunBest = 4;

}  // namespace

CLaptimesViewRow::CLaptimesViewRow(uint32_t rowId, CLaptimesView& view, const CLapRow& lap,
                                   const CLapRow* previous)
    : CBaseResultViewRow(rowId, view, lap.GetResultRow()),
      m_laptimesView(view),
      m_lap(&lap),
      m_previous(previous) {}

CLaptimesViewRow::~CLaptimesViewRow() = default;

void CLaptimesViewRow::Reset(uint32_t rowId, const CLapRow& lap, const CLapRow* previous) {
    Renew(rowId, lap.GetResultRow());
    m_lap = &lap;
    m_previous = previous;
}

void CLaptimesViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    const int64_t lapTime = m_lap->GetLapTime();
    const int64_t best = resultRow != nullptr ? resultRow->GetBestLap() : CLapRow::kNoTime;
    uint8_t lapTimeAttribute = 0;
    if (best != CLapRow::kNoTime && lapTime == best) {
        const bool holdsRunBest = resultRow->GetPosition(CResultRow::kOverallBestLap) == 1;
        lapTimeAttribute = holdsRunBest ? kRunBest : kPersonalBest;
    }
    const int64_t gap = m_previous != nullptr ? lapTime - m_previous->GetLapTime() : 0;
    const int64_t diff = best != CLapRow::kNoTime ? lapTime - best : 0;

    PutDWordCell(static_cast<uint32_t>(m_lap->GetCompetitorId()));
    PutTimeCell(m_lap->GetPassingTime());
    PutTimeCell(m_lap->GetPhotocellTime());
    PutIntegerCell(static_cast<int32_t>(m_lap->GetLeaderLaps()));
    PutIntegerCell(static_cast<int32_t>(m_lap->GetLapNumber()),
                   m_lap->IsPitPassing() ? kPitLap : 0);
    PutTimeCell(lapTime, lapTimeAttribute);
    PutDoubleCell(m_lap->GetSpeed());
    PutDiffCell(gap);
    PutDiffCell(diff);
    PutDWordCell(m_lap->GetFlags());
    PutIntegerCell(m_lap->GetHits());
    PutIntegerCell(m_lap->GetStrength());
    PutIntegerCell(m_lap->GetNoise());
    PutLapSectionCells(m_lap, 0, 0);
    if (m_laptimesView.HasCompetitorInfo() && resultRow != nullptr &&
        resultRow->GetCompetitor() != nullptr) {
        PutCompetitorCells(data, *resultRow->GetCompetitor(), false, CResultRow::kNoDriver, 0,
                           GetNamesInUppercase());
    }
}
