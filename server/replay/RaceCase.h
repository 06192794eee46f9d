#pragma once

#include "server/replay/RaceCasePassing.h"
#include "server/replay/RaceCasePassings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One run written down as a race case: its track, settings, competitors, the passings in the
// order they reach the result engine, operator changes and the clock. Every time of day is in
// microseconds since midnight of the case's date (a race across midnight goes past 24 hours);
// every duration is in microseconds, absent where the case gives no time.

struct RaceCaseTimeline {
    uint32_t id = 0;
    std::string name;
    std::string shortName;
    uint8_t flags = 0;
    uint8_t order = 0;
    double distance = 0;
};

struct RaceCaseSection {
    uint8_t id = 0;
    std::string name;
    uint32_t entry = 0;
    uint32_t exit = 0;
    uint8_t flags = 0;
    double length = 0;
    std::optional<int64_t> stopTimeout;
    uint8_t order = 0;
};

struct RaceCaseTrack {
    uint32_t id = 1;
    double length = 0;
    bool miles = false;
    uint32_t photocellTimeoutMs = 0;
    uint32_t photocellSeparationMs = 0;
    std::vector<RaceCaseTimeline> timelines;
    std::vector<RaceCaseSection> sections;
};

struct RaceCaseRun {
    uint32_t id = 0x40000001;
    std::string name = "Replay";
    uint8_t type = 2;
    uint32_t flags = 0x2;
    uint8_t finishMethod = 0;
    std::optional<uint16_t> raceDistance;
    std::optional<int64_t> raceTime;
    std::optional<int64_t> minimumLapTime;
    uint8_t qualificationType = 0;
    double qualificationValue = 0;
    std::vector<uint32_t> ignoredTimelines;
    // Scheme name (a tab-separated class list, empty for all) -> the scheme's XML text.
    std::map<std::string, std::string> pointsSchemes;
};

struct RaceCaseCorrections {
    std::optional<int64_t> totalTime;
    std::optional<int64_t> bestLap;
    int32_t laps = 0;
    int32_t position = 0;
    double points = 0;
};

struct RaceCaseCompetitor {
    uint32_t id = 0;
    std::string number;
    std::string className;
    std::string firstName;
    std::string lastName;
    std::string registration;
    std::vector<uint32_t> transponders;
    uint8_t selectedTransponder = 0;
    std::vector<std::string> drivers;
    uint8_t status = 0;
    // Absent: the competitor's place in the case's list, counted from 1.
    std::optional<uint16_t> startPosition;
    bool deleted = false;
    double points = 0;
    RaceCaseCorrections corrections;
};

// An operator's new row in the lap view.
struct RaceCaseLapEdit {
    bool isFlag = false;
    uint8_t flag = 0;
    uint8_t finish = 0;
    std::optional<uint32_t> timeline;
    bool pit = false;
    bool invalid = false;
    int64_t time = 0;
};

struct RaceCaseChange {
    enum class Kind { Passing, Competitor, Run, LapEdit, Recalculate, Reload };

    int64_t at = 0;
    Kind kind = Kind::Recalculate;
    // The keys the change gives; only they change the record.
    std::vector<std::string> keys;
    RaceCasePassing passing;
    RaceCaseCompetitor competitor;
    RaceCaseRun run;
    RaceCaseLapEdit lapEdit;
};

struct RaceCase {
    std::string name;
    std::string description;
    // The day the times of day count from.
    int32_t year = 2026;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t timeDecimals = 3;
    RaceCaseTrack track;
    RaceCaseRun run;
    std::vector<RaceCaseCompetitor> competitors;
    // Server settings under their stored names; numbers are kept as the text the case wrote.
    std::map<std::string, std::string> settings;
    std::optional<uint8_t> transponderUsage;
    std::optional<std::vector<uint16_t>> ruleTable;
    CRaceCasePassings passings;
    std::vector<RaceCaseChange> changes;
    int64_t clockStart = 0;
    int64_t clockEnd = 0;
    std::vector<int64_t> snapshots;
};
