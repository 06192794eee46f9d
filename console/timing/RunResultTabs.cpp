/*
 * Works out which report tabs a run gets and keeps the state of the one that is open. The run is
 * boiled down to plain facts, the facts give the tab list, and the tab remembered for that run is
 * looked up in the list. Choosing a tab and releasing a run both go through Close, so the caller
 * learns which list to shut before another opens. The search part is separate and turns column
 * keys into paired keys and values.
 */
#include "console/timing/RunResultTabs.h"

#include "console/controls/ReportKinds.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

#include <algorithm>

// Without a track the facts stop at type, transponders and class filter; the track fields keep
// their defaults, so the pit, section and race tabs drop out in TabsFor.
RunResultTabs::RunFacts RunResultTabs::FactsOf(CBaseRun& run, bool driverTransponders,
                                               const std::string& classFilter) {
    RunFacts facts;
    facts.type = run.GetType();
    facts.driverTransponders = driverTransponders;
    facts.classFilter = !classFilter.empty();
    CBaseTrack* track = run.GetTrack();
    if (track == nullptr) {
        return facts;
    }
    facts.hasTrack = true;
    facts.sectionCount = track->GetSections().GetCount();
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        if (timeline != nullptr && IsPitTimeline(timeline->GetFlags())) {
            facts.hasPitTimeline = true;
        }
    }
    return facts;
}

// Bits 0x02 and 0x04 count only together: 0x02 alone is no pit timeline, 0x06 and 0x80 each are.
bool RunResultTabs::IsPitTimeline(uint8_t timelineFlags) {
    return (timelineFlags & 0x80) != 0 || (timelineFlags & 0x06) == 0x06;
}

// The push order is the tab order. A race on a track with no sections, pit timeline, driver
// transponders or class filter gets six tabs: results, results by class, flags, leaders, results
// of a lap, run information.
std::vector<RunResultTabs::Tab> RunResultTabs::TabsFor(const RunFacts& facts) {
    const bool raceOnTrack = facts.type == CBaseRun::kTypeRace && facts.hasTrack;
    std::vector<Tab> tabs = {{kResults, "lgLabel_Results"}};
    if (!facts.classFilter) {
        tabs.push_back({kResultsByClass, "lgLabel_Results_by_Class"});
    }
    tabs.push_back({ReportKind::kFlags, "lgLabel_Flags"});
    if (facts.driverTransponders) {
        tabs.push_back({ReportKind::kDriverResults, "lgLabel_Driver_Report"});
        tabs.push_back({ReportKind::kStintTimes, "lgLabel_Stint_Times"});
    }
    if (facts.hasTrack && facts.hasPitTimeline) {
        tabs.push_back({ReportKind::kPitStops, "lgLabel_Pit_Stops"});
    }
    if (raceOnTrack && facts.sectionCount > 0) {
        tabs.push_back({ReportKind::kSectionResults, "lgLabel_Best_Sections"});
    }
    if (raceOnTrack) {
        tabs.push_back({ReportKind::kLeaders, "lgLabel_Leaders"});
        tabs.push_back({ReportKind::kResultsOfLap, "lgLabel_Result_Of_Lap"});
    }
    tabs.push_back({ReportKind::kRunInfo, "razavLabel_RunInfo"});
    return tabs;
}

int32_t RunResultTabs::KindToSelect(uint32_t runId, const std::vector<Tab>& tabs) const {
    const auto found = m_lastOfRun.find(runId);
    if (found == m_lastOfRun.end()) {
        return kResults;
    }
    // A tab the run no longer has (shown now for one class, say) gives way to the results.
    const int32_t kind = found->second;
    const bool present =
        std::any_of(tabs.begin(), tabs.end(), [kind](const Tab& tab) { return tab.kind == kind; });
    return present ? kind : kResults;
}

RunResultTabs::Step RunResultTabs::Select(int32_t kind, const std::function<int32_t()>& askLap) {
    Step step;
    // Must run before m_current is overwritten, or the kind of the list still open would be lost.
    step.close = Close();
    // Set before the lap question, so a cancelled question leaves this kind current; the next
    // Close then returns it although no list was opened.
    m_current = kind;
    if (kind == ReportKind::kResultsOfLap) {
        step.lap = askLap ? askLap() : 0;
        if (step.lap <= 0) {
            step.lap = 0;
            return step;
        }
    }
    step.open = kind;
    return step;
}

int32_t RunResultTabs::Close() {
    const int32_t open = m_current;
    if (open > kNone) {
        m_last = open;
        m_current = kNone;
    }
    return open;
}

int32_t RunResultTabs::Release(uint32_t runId) {
    const int32_t closed = Close();
    // With nothing open the earlier entry stays, so releasing a run twice does not forget its tab.
    if (closed != kNone) {
        m_lastOfRun[runId] = closed;
    }
    return closed;
}

std::vector<std::string> RunResultTabs::ColumnKeys(const CVxView& view) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < view.GetColumnCount(); ++i) {
        if (const CVxColumn* column = view.GetColumn(i)) {
            keys.push_back(column->GetKey());
        }
    }
    return keys;
}

void RunResultTabs::SearchFilter(const std::vector<std::string>& columnKeys,
                                 const std::function<bool(const std::string&)>& searched,
                                 const std::string& text, std::vector<std::string>& keys,
                                 std::vector<std::string>& values) {
    // The outputs are emptied before columnKeys is read, so keys must not be the same vector as
    // columnKeys. An empty test function lets every column through.
    keys.clear();
    values.clear();
    for (const std::string& key : columnKeys) {
        if (!searched || searched(key)) {
            keys.push_back(key);
            values.push_back(text);
        }
    }
}
