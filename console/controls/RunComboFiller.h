#pragma once

#include "console/controls/RecordComboLine.h"

#include <cstdint>
#include <vector>

class CBaseDataCommInterface;

// The lines of the run selector: the runs (and merges) of one event and of its groups at any
// depth, under their group's name or, in schedule mode, under the date of their start.
class RunComboFiller {
public:
    static constexpr int64_t kHeaderData = 0;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr int kMinDropWidth = 400;
    static constexpr int kPixelsPerCharacter = 10;
    static constexpr int kIndent = 3;
    static constexpr int kScheduleIndent = 4;

    struct Options {
        uint32_t eventFilter = kNone;  // without one nothing belongs
        bool includeMerges = false;
        bool schedule = false;
        bool twelveHour = false;       // the locale's clock
        uint32_t selection = kNone;    // the run or merge to select
    };
    struct Result {
        std::vector<RecordComboLine> lines;
        int dropWidth = kMinDropWidth;
        int selected = -1;  // the line of the selection, or -1
    };

    static Result Fill(CBaseDataCommInterface& store, const Options& options);
    // Whether the event, or an ancestor of it reached through the parent ids, is the filter.
    static bool BelongsTo(CBaseDataCommInterface& store, uint32_t eventId, uint32_t filterId);
};
