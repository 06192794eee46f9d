#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseRun;
class CBaseTrack;
class CVxView;
class CVxViewRow;

// The table behind the sequencer: which timelines of the track it shows and where their cells
// lie in the run's "lgView_Sequencer" view, the other columns it reads there and in the results
// view, and the widths of the name, gap and timeline areas. Widget-free; the window measures texts
// and paints from it.
class SequencerModel {
public:
    static constexpr int kSquareStep = 15;
    static constexpr int kAreaMargin = 130;

    struct Timeline {
        uint32_t id;
        uint8_t flags;
        uint8_t order;
        std::string label;  // the short name, or the id when it has none
        bool IsLapCounter() const { return (flags & 0x2) != 0; }
        bool IsPitLane() const { return (flags & 0x4) != 0; }
    };

    // Column indices of the sequencer view's fixed columns and of the results view's gap.
    struct Columns {
        int32_t position = -1;
        int32_t marker = -1;
        int32_t number = -1;
        int32_t name = -1;
        int32_t gap = -1;
    };

    // The sequencer view's columns are known: finds the fixed columns and each timeline's
    // "Timeline<order>" column. The table has room for the largest order number of the track,
    // so that every timeline has its place whatever the numbering.
    void ReadSequencerColumns(const CVxView& view, CBaseTrack* track);
    void ReadResultsColumns(const CVxView& view);
    // The track's timelines in track order, without those the run ignores. A timeline whose order
    // number has no place in the table (the track changed after the columns came) is logged and
    // left out until the columns come again.
    void RebuildShownTimelines(CBaseTrack* track, const CBaseRun& run);
    // Back to no run: no timelines, no columns.
    void Clear();

    // The state of a competitor at a timeline: 0 not passed, 1 passed, 2 any other value the
    // server sends; 0 for a timeline without a place in the table.
    int GetState(const CVxViewRow& row, const Timeline& timeline) const;

    const std::vector<Timeline>& GetShownTimelines() const { return m_shown; }
    const std::vector<int32_t>& GetTimelineColumns() const { return m_timelineColumns; }
    const Columns& GetColumns() const { return m_columns; }
    // The position of the first pit-lane timeline among the shown ones, or -1.
    int GetFirstPitLaneIndex() const;
    int GetOtherTimelineCount() const;

    void SetNameWidth(int width) { m_nameWidth = width; }
    void SetGapWidth(int width) { m_gapWidth = width; }
    int GetNameWidth() const { return m_nameWidth; }
    int GetGapWidth() const { return m_gapWidth; }
    int GetAreaLeft() const { return m_nameWidth + m_gapWidth + kAreaMargin; }
    int GetAreaWidth() const {
        return kSquareStep * static_cast<int>(m_shown.size()) + kSquareStep;
    }

private:
    std::vector<int32_t> m_timelineColumns;
    std::vector<Timeline> m_shown;
    Columns m_columns;
    int m_nameWidth = 0;
    int m_gapWidth = 0;
};
