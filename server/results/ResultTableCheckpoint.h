#pragma once

#include "server/results/ResultRowCheckpoint.h"
#include "server/results/ResultTimes.h"
#include "server/results/SectionResult.h"
#include "server/results/UnrelatedTx.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBaseTrack;
class CLapRow;
class CResultRow;
class CTheMatrix;

// The result table as a full recalculation left it just before the first passing of `time` or
// later: every passing of the run older than that had been taken (`count` of them), none newer.
// A later recalculation whose passings older than `time` are the very same and whose run reads
// the same settings can put the table back to this point and take only the newer passings,
// and ends where a recalculation from the start ends.
struct CResultTableCheckpoint {
    int64_t time = ResultTimes::kNoTime;
    size_t count = 0;

    // What the calculation read besides the passings.
    struct Settings {
        uint32_t runFlags = 0;
        uint8_t runType = 0;
        uint8_t finishMethod = 0;
        uint16_t raceDistance = 0;
        int64_t raceTime = 0;
        int64_t minimumLapTime = 0;
        int64_t transponderUsage = 0;
        bool sectionTimesUnderRed = false;
        bool bestSkipSecondTime = false;
        const CTheMatrix* rules = nullptr;
        const CBaseTrack* track = nullptr;
        bool operator==(const Settings&) const = default;
    } settings;

    std::vector<std::pair<CResultRow*, std::unique_ptr<CResultRowCheckpoint>>> rows;

    uint16_t leaderLaps = 0;
    CResultRow* leader = nullptr;
    CResultRow* recordedLeader = nullptr;
    int64_t lastPassingTime = 0;
    size_t leaderHistoryCount = 0;
    size_t lapRowCount = 0;
    size_t leaderLapRowCount = 0;
    size_t looseLapRowCount = 0;
    size_t unknownLapCount = 0;
    std::vector<CResultRow*> raceOrder;
    std::vector<CResultRow*> bestLapOrder;
    std::vector<CResultRow*> correctedRaceOrder;
    // The class lists' rows, in the order of the class maps.
    std::vector<std::vector<CResultRow*>> classRaceLists;
    std::vector<std::vector<CResultRow*>> classBestLapLists;
    std::map<std::string, uint16_t> classNumbers;
    std::vector<CSectionResult*> bestSections;
    std::vector<std::pair<CSectionResult*, std::unique_ptr<CSectionResult>>> bestSectionValues;
    std::vector<CUnrelatedTx> unrelated;

    CLapRow* currentFlagRow = nullptr;
    CLapRow* latestFlagRow = nullptr;
    CLapRow* finishFlagRow = nullptr;
    CLapRow* clockRow = nullptr;
    CLapRow* startRow = nullptr;
    size_t flagRowCount = 0;
    size_t allFlagRowCount = 0;
    std::array<int64_t, 5> flagDurations{};
    std::array<uint32_t, 5> flagLaps{};
    std::array<uint32_t, 5> flagCounts{};
    bool finishFlagSeen = false;
};
