/*
 * Links the track's timelines to the columns of the sequencer view and reads a competitor's state
 * through that link. ReadSequencerColumns fills a table indexed by order number,
 * RebuildShownTimelines picks the timelines to show, and GetState goes from a shown timeline
 * through the table to a cell. The columns must be read before the shown timelines are rebuilt,
 * because a timeline without a place in the table is left out.
 */
#include "console/controls/SequencerModel.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "platform/ui/ZLog.h"

#include <algorithm>

// Sets the four fixed columns and leaves the gap column alone, which comes from
// ReadResultsColumns, so the two views may arrive in either order. Without a track the table ends
// up empty.
void SequencerModel::ReadSequencerColumns(const CVxView& view, CBaseTrack* track) {
    m_columns.position = view.FindColumnIndex("lgHeader_Pos");
    m_columns.marker = view.FindColumnIndex("lgHeader_Marker");
    m_columns.number = view.FindColumnIndex("lgHeader_No");
    m_columns.name = view.FindColumnIndex("lgHeader_Name");
    m_timelineColumns.clear();
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    size_t size = 0;
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        if (const CBaseTimeline* timeline = timelines.GetAt(i)) {
            // The table is sized by the largest order number, not by the count. Orders 1, 2 and 5
            // need 6 places, and places 0, 3 and 4 stay -1. Two timelines with the same order
            // share a place and a column.
            size = std::max<size_t>(size, static_cast<size_t>(timeline->GetOrder()) + 1);
        }
    }
    m_timelineColumns.assign(size, -1);
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        if (const CBaseTimeline* timeline = timelines.GetAt(i)) {
            const std::string key = "Timeline" + std::to_string(timeline->GetOrder());
            m_timelineColumns[timeline->GetOrder()] = view.FindColumnIndex(key);
        }
    }
}

void SequencerModel::ReadResultsColumns(const CVxView& view) {
    m_columns.gap = view.FindColumnIndex("lgHeader_Diff");
}

void SequencerModel::RebuildShownTimelines(CBaseTrack* track, const CBaseRun& run) {
    m_shown.clear();
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        // Ignored timelines are dropped before the order check, so they are not logged.
        if (timeline == nullptr || run.IsTimelineIgnored(timeline->GetId())) {
            continue;
        }
        if (timeline->GetOrder() >= m_timelineColumns.size()) {
            ZLog::Write("Sequencer: timeline " + std::to_string(timeline->GetId()) +
                        " has the order number " + std::to_string(timeline->GetOrder()) +
                        ", beyond the view's " + std::to_string(m_timelineColumns.size()) +
                        " timeline columns; not shown");
            continue;
        }
        const std::string label = timeline->GetShortName().empty()
                                      ? std::to_string(static_cast<int32_t>(timeline->GetId()))
                                      : timeline->GetShortName();
        m_shown.push_back({timeline->GetId(), timeline->GetFlags(), timeline->GetOrder(), label});
    }
}

// The name and gap widths are kept, so GetAreaLeft gives the same value afterwards.
void SequencerModel::Clear() {
    m_timelineColumns.clear();
    m_shown.clear();
    m_columns = Columns();
}

int SequencerModel::GetState(const CVxViewRow& row, const Timeline& timeline) const {
    // The shown timelines may be older than the table, which can have shrunk since they were
    // built; the check keeps the index inside it.
    if (timeline.order >= m_timelineColumns.size()) {
        return 0;
    }
    const CVxViewCell* cell = row.GetCell(m_timelineColumns[timeline.order]);
    const int32_t value = cell != nullptr ? cell->GetInteger() : 0;
    // A missing cell counts as 0, and a value such as 7 or -1 becomes 2, so LookOf has just three
    // states to tell apart.
    return value == 0 || value == 1 ? value : 2;
}

// The result is an index into the shown timelines, not an order number; the painter opens a gap
// before that index.
int SequencerModel::GetFirstPitLaneIndex() const {
    for (size_t i = 0; i < m_shown.size(); ++i) {
        if (m_shown[i].IsPitLane()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SequencerModel::GetOtherTimelineCount() const {
    return static_cast<int>(std::count_if(m_shown.begin(), m_shown.end(),
                                          [](const Timeline& t) { return !t.IsPitLane(); }));
}
