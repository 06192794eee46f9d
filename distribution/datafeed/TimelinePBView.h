#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <cstdint>

class CBaseTimeline;
class CDMComm;

namespace TramoxViewTimeline {
class TimelineViewRow;
}

// The timelines of the followed run's track, read from the track's records: names, order,
// distance, the roles of the flag byte and the appliance loop of the decoder serving each.
// Every timeline is sent, whatever its send-to-feed bit; a removed one is sent once more as it
// was, since the feed has no removal for timelines. Lives for one build and is never bound.
class TimelinePBView : public BasePBView {
public:
    static constexpr uint32_t kNoLoop = 0xFFFFFFFF;

    // The decoder-manager client gives the loops; without one no timeline has a loop.
    explicit TimelinePBView(CDMComm* decoders);
    ~TimelinePBView() override;

    // The given timeline alone, or else every timeline of the track in the track's order; a
    // missing track gives an empty view, still sent.
    Bytes BuildTimelineView(CBaseTrack* track, const CBaseTimeline* timeline);
    void FillRow(TramoxViewTimeline::TimelineViewRow& row, const CBaseTimeline& timeline,
                 const CBaseTrack& track) const;
    // The loop of the decoder of lowest id assigned to the timeline; kNoLoop when none is.
    uint32_t FindLoopId(uint32_t timelineId) const;

private:
    CDMComm* m_decoders;
};
