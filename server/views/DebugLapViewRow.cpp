/*
 * Writes the cells of one lap and avoids doing so when nothing shown has changed. KeepOrFill
 * returns at once when the view vouches for the laps and the number is the same. Otherwise Fill
 * gathers the values and compares them with those of the last fill, and only a first fill or a
 * difference leads to PutCells. m_values, m_number and m_times describe the last fill and are
 * updated together, before the cells are written.
 */
#include "server/views/DebugLapViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTrack.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"
#include "server/views/DebugLapView.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace {

constexpr uint8_t kPersonalBest = 3;

}  // namespace

CDebugLapViewRow::CDebugLapViewRow(uint32_t rowId, CDebugLapView& view, CResultRow* resultRow,
                                   const CLapRow& lap)
    : CBaseResultViewRow(rowId, view, resultRow), m_lap(&lap) {}

CDebugLapViewRow::~CDebugLapViewRow() = default;

// The values of the last fill stay, so that Fill can compare the new lap with them and rewrite
// only on a difference.
void CDebugLapViewRow::Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap) {
    Renew(rowId, resultRow);
    m_lap = &lap;
}

void CDebugLapViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    CResultTable* table = GetView().GetTable();
    if (table != nullptr && table->GetTrack() != nullptr) {
        // Without a result row there is no best lap, so no lap time gets marked.
        Fill(*table->GetTrack(),
             GetResultRow() != nullptr ? GetResultRow()->GetBestLap() : CLapRow::kNoTime);
    }
}

CDebugLapViewRow::Values CDebugLapViewRow::MakeValues(int64_t bestLapTime) const {
    Values values;
    values.passingId = m_lap->GetPassingId();
    values.competitorId = m_lap->GetCompetitorId();
    values.lapNumber = m_lap->GetLapNumber();
    values.leaderLaps = m_lap->GetLeaderLaps();
    values.passingTime = m_lap->GetPassingTime();
    values.elapsedTime = m_lap->GetElapsedTime();
    values.photocellTime = m_lap->GetPhotocellTime();
    values.lapTime = m_lap->GetLapTime();
    // The first test keeps a lap without a time from matching a best lap that is unset. Laps that
    // tie are all marked: with a best of 61500, two laps of 61500 both get true.
    values.bestLap = bestLapTime != CLapRow::kNoTime && values.lapTime == bestLapTime;
    // No cell is written from this, but a changed number of decimals must make the values differ
    // so that the time cells are written again.
    values.timeDecimals = GetDefaultTimeDecimals(1);
    return values;
}

// One walk serves two uses, so that both read the same sources in the same order. With take it
// stores the times in held and returns true; without, it leaves held alone and returns false at
// the first difference.
bool CDebugLapViewRow::HasTimes(CBaseTrack& track, Times& held, bool take) const {
    if (take) {
        held.timelines.clear();
        held.sections.clear();
    }
    // The lap keeps its passings by the timeline's order.
    std::vector<int64_t> read;
    const int64_t* times = nullptr;
    size_t timelineCount = 0;
    if (m_lapMemo != nullptr) {
        times = m_lapMemo->GetTimelineTimes(m_lapMemoPlace);
        timelineCount = m_lapMemo->GetTimelineCount();
    } else {
        CObjectVector<CBaseTimeline>& timelines = track.GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            if (const CBaseTimeline* line = timelines.GetAt(index)) {
                read.push_back(m_lap->GetTimelineTime(line->GetOrder()));
            }
        }
        times = read.data();
        timelineCount = read.size();
    }
    // The sizes are compared first, since std::equal reads as many held times as the lap has.
    if (take) {
        held.timelines.assign(times, times + timelineCount);
    } else if (held.timelines.size() != timelineCount ||
               !std::equal(times, times + timelineCount, held.timelines.begin())) {
        return false;
    }
    const size_t sections = track.GetTrackSections().GetCount();
    if (!take && held.sections.size() != sections) {
        return false;
    }
    for (size_t index = 0; index < sections; ++index) {
        const CLapValuesMemo::Section result =
            m_lapMemo != nullptr ? m_lapMemo->GetSection(m_lapMemoPlace, index)
                                 : CLapValuesMemo::MakeSection(m_lap->GetSectionResult(index));
        // A section without a result is held as kNoTime with speed 0.0. The speed is compared as
        // bits, so that even a NaN equals itself and does not force a new fill each time.
        const std::pair<int64_t, uint64_t> section =
            result.hasResult ? std::pair(result.time, result.speedBits)
                             : std::pair(CLapRow::kNoTime, std::bit_cast<uint64_t>(0.0));
        if (take) {
            held.sections.push_back(section);
        } else if (held.sections[index] != section) {
            return false;
        }
    }
    return true;
}

void CDebugLapViewRow::KeepOrFill(CBaseTrack& track, int64_t bestLapTime, bool keep) {
    if (keep && m_valuesHeld) {
        const CResultRow* resultRow = GetResultRow();
        const CBaseCompetitor* competitor =
            resultRow != nullptr ? resultRow->GetCompetitor() : nullptr;
        // The number is not part of the laps, so it is checked apart. A missing competitor matches
        // an empty number, which is what Fill stores for it.
        if (competitor != nullptr ? competitor->GetNumber() == m_number : m_number.empty()) {
            return;
        }
    }
    Fill(track, bestLapTime);
}

void CDebugLapViewRow::Fill(CBaseTrack& track, int64_t bestLapTime) {
    const CResultRow* resultRow = GetResultRow();
    const CBaseCompetitor* competitor = resultRow != nullptr ? resultRow->GetCompetitor() : nullptr;
    const Values values = MakeValues(bestLapTime);
    static const std::string kNoNumber;
    const std::string& number = competitor != nullptr ? competitor->GetNumber() : kNoNumber;
    if (m_valuesHeld && values == m_values && number == m_number &&
        HasTimes(track, m_times, false)) {
        return;
    }
    m_values = values;
    m_number = number;
    HasTimes(track, m_times, true);
    m_valuesHeld = true;
    PutCells(m_values, m_number);
}

void CDebugLapViewRow::PutCells(const Values& values, const std::string& number) {
    ClearCells();
    PutDWordCell(static_cast<uint32_t>(values.passingId));
    PutStringCell(number);
    PutIntegerCell(static_cast<int32_t>(values.lapNumber));
    PutIntegerCell(static_cast<int32_t>(values.leaderLaps));
    PutTimeCell(values.passingTime);
    PutTimeCell(values.elapsedTime);
    PutTimeCell(values.photocellTime);
    PutTimeCell(values.lapTime, values.bestLap ? kPersonalBest : 0);
    char id[16];
    // Eight hex digits: id 26 becomes 0x0000001A. That is ten characters and the end mark, which
    // fit the 16 bytes.
    std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(values.competitorId));
    PutStringCell(id);
    for (const int64_t time : m_times.timelines) {
        PutTimeCell(time);
    }
    for (const auto& [time, speed] : m_times.sections) {
        PutTimeCell(time);
    }
    for (const auto& [time, speed] : m_times.sections) {
        PutDoubleCell(std::bit_cast<double>(speed));
    }
}
