/*
 * Reads each competitor's laps out of the result rows into flat arrays, once per notice, so that
 * lap views can share the values. The memo hangs on the result table: Of fetches or makes it,
 * GetLaps reads a competitor's laps or hands back those read at the same notice, and FindLaps only
 * looks. A read runs over the arrays of the one before, overwriting what differs, and takes a new
 * version number when anything did.
 */
#include "server/views/LapValuesMemo.h"

#include "core/foundation/ObjectVector.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"

#include <atomic>
#include <bit>
#include <memory>

// The speed is kept as its bit pattern, so equality is exact: a NaN equals itself, which it would
// not as a double. Without a result the defaults stay, and hasResult tells that from a result with
// time 0.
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

// Reading entry lap + 1 is valid for the last lap too, because the starts hold one closing entry.
// With starts 0, 3, 5, lap 1 has sections 3 and 4: index 1 gives the one at 4, index 2 an empty
// Section.
CLapValuesMemo::Section CLapValuesMemo::Laps::GetSection(size_t lap, size_t index) const {
    const size_t first = m_read.firstSection[lap];
    return first + index < m_read.firstSection[lap + 1] ? m_read.sections[first + index]
                                                        : Section();
}

CLapValuesMemo& CLapValuesMemo::Of(CResultTable& table) {
    std::shared_ptr<void>& data = table.ViewData();
    // The slot is untyped, so the cast below holds only while nothing but a CLapValuesMemo is ever
    // put in it.
    if (data == nullptr) {
        data = std::make_shared<CLapValuesMemo>();
    }
    return *static_cast<CLapValuesMemo*>(data.get());
}

const CLapValuesMemo::Laps* CLapValuesMemo::FindLaps(const CResultRow& row, uint64_t notice) const {
    const auto held = m_laps.find(row.GetCompetitorId());
    // The row's address must match too: values read from another row object of the same competitor
    // are not handed out.
    if (held == m_laps.end() || notice == 0 || held->second.m_notice != notice ||
        held->second.m_read.row.row != &row) {
        return nullptr;
    }
    return &held->second;
}

namespace {

// Puts the value at the place, or appends it there; false when the place held another value
// (or none) before.
template <typename T>
bool Keep(std::vector<T>& held, size_t place, const T& value) {
    // Appending is right only when places are visited in ascending order from 0. Held 5, 7 and
    // read 5, 8, 9: the first is the same, the second is overwritten, the third appended.
    if (place < held.size()) {
        if (held[place] == value) {
            return true;
        }
        held[place] = value;
        return false;
    }
    held.push_back(value);
    return false;
}

}  // namespace

const CLapValuesMemo::Laps& CLapValuesMemo::GetLaps(const CResultRow& row, CBaseTrack* track,
                                                    uint64_t notice) {
    // Versions count across every memo of the process, so that a view's rows filled from one
    // table never match a version of another (a run loaded anew starts its notices again).
    static std::atomic<uint64_t> versions{0};
    Laps& laps = m_laps[row.GetCompetitorId()];
    if (laps.m_notice == notice && notice != 0) {
        return laps;
    }
    laps.m_notice = notice;
    // Each value read is compared with the one the last read left in its place, and written
    // only where it differs: the read of unchanged laps writes nothing.
    Laps::Read& held = laps.m_read;
    // An entry just made has version 0 and so counts as changed, even when the competitor has no
    // laps.
    bool same = laps.m_version != 0;
    Laps::RowFields rowFields;
    rowFields.row = &row;
    rowFields.bestLap = row.GetBestLap();
    rowFields.bestLapPosition = row.GetPosition(CResultRow::kOverallBestLap);
    if (!(rowFields == held.row)) {
        held.row = rowFields;
        same = false;
    }
    std::vector<size_t> orders;
    if (track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            if (const CBaseTimeline* timeline = timelines.GetAt(index)) {
                orders.push_back(timeline->GetOrder());
            }
        }
    }
    // Compared by itself because it is the stride of GetTimelineTimes; without any lap, no stored
    // time would show the change.
    if (held.timelineCount != orders.size()) {
        held.timelineCount = orders.size();
        same = false;
    }
    const CLapRowStore& store = row.GetLapRows();
    const CLapRow* underConstruction = row.GetLapUnderConstruction();
    size_t sections = 0;
    size_t times = 0;
    for (size_t index = 0; index < store.size(); ++index) {
        const CLapRow& lap = store[index];
        Laps::LapFields fields;
        fields.passingTime = lap.GetPassingTime();
        fields.elapsedTime = lap.GetElapsedTime();
        fields.photocellTime = lap.GetPhotocellTime();
        fields.lapTime = lap.GetLapTime();
        fields.trackLengthBits = std::bit_cast<uint64_t>(lap.GetTrackLength());
        fields.passingId = lap.GetPassingId();
        fields.competitorId = lap.GetCompetitorId();
        fields.lapNumber = lap.GetLapNumber();
        fields.leaderLaps = lap.GetLeaderLaps();
        fields.flags = lap.GetFlags();
        fields.ruleWord = lap.GetRuleWord();
        fields.hits = lap.GetHits();
        fields.strength = lap.GetStrength();
        fields.noise = lap.GetNoise();
        fields.driver = lap.GetDriver();
        fields.underConstruction = &lap == underConstruction;
        // Joined with &= and not with &&, which would skip Keep after the first difference and
        // leave old values in the arrays.
        same &= Keep(held.laps, index, fields);
        same &= Keep(held.firstSection, index, sections);
        for (size_t section = 0; section < lap.GetSectionCount(); ++section) {
            same &= Keep(held.sections, sections++, MakeSection(lap.GetSectionResult(section)));
        }
        for (const size_t order : orders) {
            same &= Keep(held.timelineTimes, times++, lap.GetTimelineTime(order));
        }
    }
    same &= Keep(held.firstSection, store.size(), sections);
    // What the last read had beyond this one's end.
    if (held.laps.size() != store.size() || held.firstSection.size() != store.size() + 1 ||
        held.sections.size() != sections || held.timelineTimes.size() != times) {
        // By now the arrays hold at least what was read, so resizing only cuts. Four equal laps
        // where five were held still count as a change.
        held.laps.resize(store.size());
        held.firstSection.resize(store.size() + 1);
        held.sections.resize(sections);
        held.timelineTimes.resize(times);
        same = false;
    }
    if (!same) {
        // Adding 1 keeps 0 for entries never read. Relaxed order is enough, as only the number's
        // uniqueness matters.
        laps.m_version = versions.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return laps;
}
