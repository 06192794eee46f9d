#pragma once

#include "core/model/BasePassing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CBaseTimeline;

// The rules of the live decoder passing list: copies of the passings the decoder manager
// forwards, oldest first, at most 50,000 (the oldest go), optionally only those of one timeline;
// the cell texts and quality icons. The copies are kept in a ring so that a batch at the cap
// costs what its own passings cost, not a move of the whole list. No widget.
class LivePassingsModel {
public:
    static constexpr size_t kMaxPassings = 50'000;

    enum Column : int {
        kNumberColumn = 0,
        kTimeOfDayColumn = 1,
        kTransponderColumn = 2,
        kTimelineColumn = 3,
        kQualityColumn = 4,
        kHitsColumn = 5,
        kStrengthColumn = 6,
        kNoiseColumn = 7,
        kRtcTimeColumn = 8,
        kRtcDiffColumn = 9,
        kUtcTimeColumn = 10,
        kUtcDiffColumn = 11,
    };
    struct ColumnDef {
        int id;
        const char* captionKey;  // also the internal name
        const char* group;       // empty for none
        int width;
        int align;    // 0 left, 1 right, 2 centre
        bool signal;  // shown only with the signal columns
    };
    static const std::vector<ColumnDef>& Columns();
    static constexpr const char* kColumnSetName = "decoder_passings";

    // Passing kinds, bits & 0x1C, as the decoder manager forwards them.
    static constexpr uint8_t kTransponderKind = 0;
    static constexpr uint8_t kPhotocell1Kind = 4;
    static constexpr uint8_t kPhotocell2Kind = 8;
    static constexpr uint8_t kExternalStartKind = 0x10;
    static constexpr uint8_t kNotKeptKind = 0x14;
    // Quality icons by the quality code in bits 18-20 of the calculated bits.
    static int QualityIcon(const CBasePassing& passing);

    // Finds a timeline of the shown track; an empty lookup means no track (standard names).
    using TimelineLookup = std::function<const CBaseTimeline*(uint32_t)>;
    void SetTimelines(TimelineLookup timelines) { m_timelines = std::move(timelines); }
    // Only passings of this timeline are added; none for all.
    void SetTimelineFilter(std::optional<uint32_t> timelineId) { m_filter = timelineId; }
    std::optional<uint32_t> GetTimelineFilter() const { return m_filter; }

    // What a batch did to the rows.
    struct Change {
        size_t added = 0;    // rows appended at the end
        size_t dropped = 0;  // oldest rows removed from the front
    };
    // Appends copies of the batch's passings, in order, that pass the filter and are kept.
    Change Append(const std::vector<CBasePassing>& passings);
    void Clear();

    size_t RowCount() const { return m_count; }
    // Row 0 is the oldest held passing; null beyond the end.
    const CBasePassing* PassingAt(size_t row) const;

    std::string CellText(size_t row, int column, unsigned decimals) const;
    // The quality icon of a transponder passing in the quality column; -1 elsewhere.
    int CellImage(size_t row, int column) const;

private:
    std::string TimelineText(uint32_t timelineId) const;

    TimelineLookup m_timelines;
    std::optional<uint32_t> m_filter;
    std::vector<CBasePassing> m_ring;  // grows to kMaxPassings, then wraps
    size_t m_first = 0;                // the ring index of row 0
    size_t m_count = 0;
};
