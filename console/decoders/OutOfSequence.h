#pragma once

#include "core/model/BasePassing.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// The passings of a run that carry an earlier time of day than the passing before them, among
// the passings of one timeline or of one competitor's transponder: decoders whose clocks
// disagree, or passings that reached the server late. Each inversion is a pair of rows (the
// earlier passing, then the later one with the difference), summed up in a count, an average
// and a maximum. No widget.
class OutOfSequence {
public:
    static constexpr uint32_t kAll = 0xFFFFFFFF;
    // The difference of the first row of a pair: none, shown empty.
    static constexpr int64_t kNoDifference = std::numeric_limits<int64_t>::max();
    // The threshold while small differences are skipped.
    static constexpr int64_t kSmallDifferenceUs = 50'000;

    // Which passings take part: the passings of one transponder (the timeline is then not
    // looked at), or with every transponder those of one timeline or of all.
    struct Filter {
        uint32_t transponder = kAll;
        uint32_t timeline = kAll;
    };

    // A row holds a copy of its passing: the run's passings may be dropped and read again while
    // the rows are shown.
    struct Row {
        CBasePassing passing;
        int64_t difference;
    };

    struct Result {
        std::vector<Row> rows;
        double sum = 0;
        // The largest listed difference and the number of its pair (from 1); 0 with no pair.
        int64_t maximum = 0;
        size_t maximumPair = 0;
        size_t Pairs() const { return rows.size() / 2; }
    };

    // Walks the passings in their order. Differences are 64-bit, so gaps of 2^31 us and more,
    // and gaps across a wrap of the low 32 bits, come out right; a pair is listed when its
    // difference is above the threshold, and the maximum is the largest listed one.
    static Result Compute(const std::vector<const CBasePassing*>& passings, const Filter& filter,
                          int64_t thresholdUs);

    // The summary before anything is computed.
    static std::string EmptySummary();
    // Count, average and maximum in seconds with the maximum's pair number; the text of no
    // inversion when no pair is listed.
    static std::string Summary(const Result& result);

    enum Column : int {
        kPairColumn = 0,
        kIdColumn = 1,
        kTimelineColumn = 2,
        kTransponderColumn = 3,
        kTimeColumn = 4,
        kDifferenceColumn = 5,
        kHitsColumn = 6,
        kStrengthColumn = 7,
    };
    struct ColumnDef {
        const char* captionKey;
        int width;
    };
    // All right-aligned.
    static const std::vector<ColumnDef>& Columns();

    // The name of a timeline of the run's track; nothing when the track holds none.
    using TimelineName = std::function<bool(uint32_t timelineId, std::string& name)>;
    static std::string CellText(const Result& result, size_t row, int column,
                                const TimelineName& timelineName);
    struct Colors {
        COLORREF text;
        COLORREF background;
    };
    static Colors CellColors(size_t row, int column);
};
