#pragma once

#include "core/foundation/Parameters.h"

#include <cstdint>
#include <string>
#include <vector>

// What each of a run's reports opens: the server view, the columns shown until the operator
// chooses others, the sort column, the print template, the name of the saved column choice and
// the title handed to printing. Kind 3 leaders, 4 pit stops, 5 flags, 6 the results of one lap,
// 7 section results, 8 driver results, 9 stint times, 10 run information; any other kind shows
// the plain results.
struct ReportKind {
    int32_t kind;
    const char* view;
    std::vector<std::string> columns;
    const char* sortColumn;     // empty: the view's own order
    const char* printTemplate;  // null: the template of the previous report stays
    const char* columnSetName;  // null: the previous name stays; kind 10 adds the host's name
    const char* titleKey;       // empty: no "Report" parameter

    static constexpr int32_t kLeaders = 3;
    static constexpr int32_t kPitStops = 4;
    static constexpr int32_t kFlags = 5;
    static constexpr int32_t kResultsOfLap = 6;
    static constexpr int32_t kSectionResults = 7;
    static constexpr int32_t kDriverResults = 8;
    static constexpr int32_t kStintTimes = 9;
    static constexpr int32_t kRunInfo = 10;

    // The kind's entry; the entry of the plain results for a kind without one of its own.
    static const ReportKind& Find(int32_t kind);
    // The name under which the kind's column choice is saved: kind 10 keeps one per window that
    // hosts the list. Empty when the kind leaves the previous name.
    std::string ColumnSetName(const std::string& hostClassName) const;
};

// The parameter sets of the reports. Each opening carries a "Random" value of its own, so that
// the server never hands two openings one shared view: the clock's microseconds, raised above
// the previous opening's value when the clock has not moved on.
class ReportParameters {
public:
    // "UniqueID", "Random", "ClassFilter" when one was given, "Report" (the title's translation)
    // where the kind has a title, and for kind 6 "LeadLap". False for kind 6 with a lap below 1:
    // no view is opened then, though the set is filled as far as it goes.
    bool Make(uint32_t runId, const ReportKind& kind, const std::string& classFilter, int32_t lap,
              CParameters& parameters);

private:
    int64_t m_lastRandom = 0;
};
