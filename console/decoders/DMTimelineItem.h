#pragma once

#include "console/ui/ZelListBoxItem.h"

#include <cstdint>

class TimelineItemsModel;

// A line of the timeline list for a timeline that no decoder serves: the timeline's names and
// the invitation to pick a decoder. It holds the timeline id and reads the timeline from the
// list's rules on every drawing.
class CDMTimelineItem : public CZelListBoxItem {
public:
    CDMTimelineItem(const TimelineItemsModel& model, uint32_t timelineId, int64_t sortKey);

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return static_cast<int>(m_timelineId); }
    int64_t GetSortKey() override { return m_sortKey; }
    int GetHeight() override;

private:
    const TimelineItemsModel& m_model;
    uint32_t m_timelineId;
    int64_t m_sortKey;
};
