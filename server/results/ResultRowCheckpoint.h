#pragma once

#include "server/results/DriverResult.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRowFigures.h"
#include "server/results/SectionResult.h"
#include "server/results/TrackResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A result row as a recalculation left it at one point of the run (CResultRow::SaveState): its
// figures, how many lap rows, section results, pit stops and stints it held (later ones only
// ever follow them), and copies of what the passings after that point may still change: the
// lap under construction, the second transponder of the current lap, the section results still
// open, best or last, the pit stop under way, the last stint and the drivers.
struct CResultRowCheckpoint {
    CResultRowFigures figures;
    size_t lapCount = 0;
    std::vector<const void*> constructionSlots;
    uint32_t secondTransponder = 0;
    int64_t secondPassingTime = ResultTimes::kNoTime;
    size_t sectionCount = 0;
    std::vector<std::pair<CSectionResult*, std::unique_ptr<CSectionResult>>> sections;
    std::vector<CSectionResult*> openSections;
    std::vector<CSectionResult*> bestSections;
    std::vector<CSectionResult*> lastSections;
    size_t pitStopCount = 0;
    std::unique_ptr<CPitResult> currentPitStop;
    size_t stintCount = 0;
    std::unique_ptr<CTrackResult> lastStint;
    std::vector<std::pair<uint8_t, std::unique_ptr<CDriverResult>>> drivers;
    std::vector<uint8_t> trackSequence;
    std::vector<uint8_t> pitSequence;
};
