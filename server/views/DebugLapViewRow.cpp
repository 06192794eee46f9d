#include "server/views/DebugLapViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTrack.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"
#include "server/views/DebugLapView.h"

#include <cstdio>

namespace {

constexpr uint8_t kPersonalBest = 3;

}  // namespace

CDebugLapViewRow::CDebugLapViewRow(uint32_t rowId, CDebugLapView& view, const CLapRow& lap)
    : CBaseResultViewRow(rowId, view, lap.GetResultRow()), m_lap(&lap) {}

CDebugLapViewRow::~CDebugLapViewRow() = default;

void CDebugLapViewRow::Reset(uint32_t rowId, const CLapRow& lap) {
    Renew(rowId, lap.GetResultRow());
    m_lap = &lap;
}

void CDebugLapViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    CResultTable* table = GetView().GetTable();
    if (table != nullptr && table->GetTrack() != nullptr) {
        Fill(*table->GetTrack(),
             GetResultRow() != nullptr ? GetResultRow()->GetBestLap() : CLapRow::kNoTime);
    }
}

void CDebugLapViewRow::Fill(CBaseTrack& track, int64_t bestLapTime) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    const CBaseCompetitor* competitor = resultRow != nullptr ? resultRow->GetCompetitor() : nullptr;
    PutDWordCell(static_cast<uint32_t>(m_lap->GetPassingId()));
    PutStringCell(competitor != nullptr ? competitor->GetNumber() : std::string());
    PutIntegerCell(static_cast<int32_t>(m_lap->GetLapNumber()));
    PutIntegerCell(static_cast<int32_t>(m_lap->GetLeaderLaps()));
    PutTimeCell(m_lap->GetPassingTime());
    PutTimeCell(m_lap->GetElapsedTime());
    PutTimeCell(m_lap->GetPhotocellTime());
    const bool best = bestLapTime != CLapRow::kNoTime && m_lap->GetLapTime() == bestLapTime;
    PutTimeCell(m_lap->GetLapTime(), best ? kPersonalBest : 0);
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(m_lap->GetCompetitorId()));
    PutStringCell(id);
    CObjectVector<CBaseTimeline>& timelines = track.GetTimelines();
    for (size_t index = 0; index < timelines.GetCount(); ++index) {
        // The lap keeps its passings by the timeline's order.
        if (const CBaseTimeline* timeline = timelines.GetAt(index)) {
            PutTimeCell(m_lap->GetTimelineTime(timeline->GetOrder()));
        }
    }
    const size_t sections = track.GetTrackSections().GetCount();
    for (size_t index = 0; index < sections; ++index) {
        const CSectionResult* result = m_lap->GetSectionResult(index);
        PutTimeCell(result != nullptr ? result->GetSectionTime() : CLapRow::kNoTime);
    }
    for (size_t index = 0; index < sections; ++index) {
        const CSectionResult* result = m_lap->GetSectionResult(index);
        PutDoubleCell(result != nullptr ? result->GetSpeed() : 0.0);
    }
}
