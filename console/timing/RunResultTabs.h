#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CBaseRun;
class CVxView;

// The report tabs of the run result window without widgets: which tabs a run gets, which tab
// opens when a run is shown, and what choosing a tab closes and opens. Kinds 1 and 2 are the
// results in the run result list; kinds 3 to 10 are the reports of the report list (their
// numbers are ReportKind's). User interface thread.
class RunResultTabs {
public:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kResults = 1;
    static constexpr int32_t kResultsByClass = 2;

    struct Tab {
        int32_t kind;
        const char* captionKey;
    };

    // What decides a run's tabs.
    struct RunFacts {
        uint8_t type = 0;  // 0 practice, 1 qualifying, 2 race
        bool hasTrack = false;
        bool hasPitTimeline = false;
        size_t sectionCount = 0;
        bool driverTransponders = false;  // one transponder per driver
        bool classFilter = false;         // the run is shown for one class
    };

    // What choosing a tab does: the list of the kind to close first (kNone: none was open), then
    // the kind whose list opens (kNone: the lap question was cancelled) with its lap.
    struct Step {
        int32_t close = kNone;
        int32_t open = kNone;
        int32_t lap = 0;
    };

    static RunFacts FactsOf(CBaseRun& run, bool driverTransponders, const std::string& classFilter);
    // A timeline of the pits: flag 0x80, or both 0x02 and 0x04.
    static bool IsPitTimeline(uint8_t timelineFlags);
    // The run's tabs in the order they are shown.
    static std::vector<Tab> TabsFor(const RunFacts& facts);

    // Whether the kind shows in the run result list (else in the report list).
    static bool IsResultsKind(int32_t kind) { return kind == kResults || kind == kResultsByClass; }
    // The results of a run shown for one class are sorted by class, as "Results by class" is.
    static bool SortedByClass(int32_t kind, const std::string& classFilter) {
        return kind == kResultsByClass || !classFilter.empty();
    }

    // The tab to choose when the run is shown among these tabs: the one that was open when the
    // same run was last let go (whatever was shown in between), else Results.
    int32_t KindToSelect(uint32_t runId, const std::vector<Tab>& tabs) const;
    // Closes the open list and opens the kind's. The results of a lap ask for the lap first
    // (askLap gives it, 0 or less when cancelled); cancelled, the tab stays chosen with no list
    // and asks again when chosen again.
    Step Select(int32_t kind, const std::function<int32_t()>& askLap);
    // Closes the open list, if any; the kind that was open (kNone: none).
    int32_t Close();
    // The run is let go: its list closes (the kind that was open is returned, kNone for none),
    // and showing the run again returns to that tab.
    int32_t Release(uint32_t runId);

    int32_t GetCurrentKind() const { return m_current; }
    int32_t GetLastKind() const { return m_last; }

    // The keys of the view's columns, in its order, shown or hidden.
    static std::vector<std::string> ColumnKeys(const CVxView& view);

    // The search over the columns that pass the test: the keys of those columns in the view's
    // order, each paired with the text.
    static void SearchFilter(const std::vector<std::string>& columnKeys,
                             const std::function<bool(const std::string&)>& searched,
                             const std::string& text, std::vector<std::string>& keys,
                             std::vector<std::string>& values);

private:
    int32_t m_current = kNone;
    int32_t m_last = kNone;
    // The tab each run had open when it was last let go.
    std::map<uint32_t, int32_t> m_lastOfRun;
};
