#include "server/views/LapValuesMemo.h"

#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"

#include <bit>
#include <memory>

CLapValuesMemo::Section CLapValuesMemo::MakeSection(const CSectionResult* result) {
    Section section;
    section.hasResult = result != nullptr;
    if (result != nullptr) {
        section.stopped = result->IsStopped();
        section.marker = result->GetMarker();
        section.time = result->GetSectionTime();
        section.speedBits = std::bit_cast<uint64_t>(result->GetSpeed(section.time));
    }
    return section;
}

CLapValuesMemo::Section CLapValuesMemo::Laps::GetSection(size_t lap, size_t index) const {
    const size_t first = m_firstSection[lap];
    return first + index < m_firstSection[lap + 1] ? m_sections[first + index] : Section();
}

CLapValuesMemo& CLapValuesMemo::Of(CResultTable& table) {
    std::shared_ptr<void>& data = table.ViewData();
    if (data == nullptr) {
        data = std::make_shared<CLapValuesMemo>();
    }
    return *static_cast<CLapValuesMemo*>(data.get());
}

const CLapValuesMemo::Laps& CLapValuesMemo::GetLaps(const CResultRow& row, CBaseTrack* track,
                                                    uint64_t notice) {
    Laps& laps = m_laps[row.GetCompetitorId()];
    if (laps.m_notice == notice && notice != 0) {
        return laps;
    }
    laps.m_notice = notice;
    laps.m_firstSection.clear();
    laps.m_sections.clear();
    laps.m_timelineTimes.clear();
    std::vector<size_t> orders;
    if (track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            if (const CBaseTimeline* timeline = timelines.GetAt(index)) {
                orders.push_back(timeline->GetOrder());
            }
        }
    }
    laps.m_timelineCount = orders.size();
    const CLapRowStore& store = row.GetLapRows();
    for (size_t index = 0; index < store.size(); ++index) {
        const CLapRow& lap = store[index];
        laps.m_firstSection.push_back(laps.m_sections.size());
        for (size_t section = 0; section < lap.GetSectionCount(); ++section) {
            laps.m_sections.push_back(MakeSection(lap.GetSectionResult(section)));
        }
        for (const size_t order : orders) {
            laps.m_timelineTimes.push_back(lap.GetTimelineTime(order));
        }
    }
    laps.m_firstSection.push_back(laps.m_sections.size());
    return laps;
}
