#pragma once

#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// The run information and results views of a run as the scoreboard's run records read them,
// written as the server writes their blocks: the columns those records look up, and rows.
namespace RunViews {

constexpr int64_t kSecond = 1'000'000;

// A results (or competitors) row: competitor (row id), number, registration, transponders,
// names, additional texts, class, hidden.
struct Entry {
    int32_t id;
    std::string no;
    std::string registration;
    std::string transponders;
    std::string first;
    std::string last;
    std::string name;
    std::string additional0;
    std::string additional1;
    std::string className;
    int32_t hidden = 0;
};

// The run information row.
struct RunInfo {
    std::string track = "Ring";
    double length = 1.5;
    std::string run = "Final";
    int32_t lapsToGo = 7;
    int64_t timeToGo = 20 * 60 * kSecond;
    int64_t timeOfDay = 14 * 3600 * kSecond;
    int64_t elapsed = 65 * kSecond;
    uint32_t flag = 1;
    uint32_t flagKind = 0;
};

Bytes ResultsColumns();
Bytes Rows(const std::vector<Entry>& entries);
Bytes RunInfoColumns();
Bytes Rows(const RunInfo& row);

// Anna Berg, number 7, class Pro, transponders "12345, 67890".
Entry Anna();

}  // namespace RunViews
