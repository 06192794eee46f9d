#include "distribution/datafeed/TimelinePBView.h"

#include "core/comm/DMComm.h"
#include "core/foundation/TextEncoding.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/DMDecoder.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewTimeline.pb.h"

namespace {

constexpr uint8_t kBlendLine = 0x40;
// A decoder's timeline id when it serves none.
constexpr uint32_t kUnassigned = 0;

}  // namespace

TimelinePBView::TimelinePBView(CDMComm* decoders) : BasePBView(nullptr, {}), m_decoders(decoders) {}

TimelinePBView::~TimelinePBView() = default;

BasePBView::Bytes TimelinePBView::BuildTimelineView(CBaseTrack* track,
                                                    const CBaseTimeline* timeline) {
    ViewOnArena view;
    TramoxViewTimeline::TimelineView& rows = *view->mutable_timeline_view();
    if (track != nullptr) {
        ForOneOrAll(track->GetTimelines(), timeline, [&](const CBaseTimeline& each) {
            FillRow(*rows.add_timeline_view_row(), each, *track);
        });
    }
    return view.Serialize();
}

void TimelinePBView::FillRow(TramoxViewTimeline::TimelineViewRow& row,
                             const CBaseTimeline& timeline, const CBaseTrack& track) const {
    row.set_timeline_id(timeline.GetId());
    // The names come from the data manager as they were entered; a client's parser refuses a
    // whole View over one ill-formed string, so each bad sequence goes as U+FFFD.
    row.set_name(SanitizeUtf8(timeline.GetName()));
    row.set_short_name(SanitizeUtf8(timeline.GetShortName()));
    row.set_track_id(track.GetId());
    row.set_distance_from_start_finish(timeline.GetDistanceFromSf());
    row.set_length_unit(static_cast<TramoxBaseEnums::LengthUnit>(LengthUnitOf(&track)));
    row.set_track_order(timeline.GetOrder());
    row.set_in_pit(timeline.HasFlag(CBaseTimeline::kPitLane));
    row.set_is_lap_counter(timeline.HasFlag(CBaseTimeline::kLapCounter));
    row.set_is_pit_counter(timeline.HasFlag(CBaseTimeline::kPitLaneLapCounter));
    row.set_is_pit_in(timeline.HasFlag(CBaseTimeline::kPitIn));
    row.set_is_pit_out(timeline.HasFlag(CBaseTimeline::kPitOut));
    row.set_is_first_after_pit_out(timeline.HasFlag(CBaseTimeline::kFirstAfterPitOut));
    row.set_is_blend_line(timeline.HasFlag(kBlendLine));
    row.set_j6_loop_id(FindLoopId(timeline.GetId()));
}

uint32_t TimelinePBView::FindLoopId(uint32_t timelineId) const {
    // An unassigned decoder says 0, which must not read as serving a timeline of id 0.
    if (m_decoders == nullptr || timelineId == kUnassigned) {
        return kNoLoop;
    }
    // The decoders are walked by index in arrival order, so that a walk of the client's in id
    // order (GetFirstDecoder) elsewhere is not disturbed; the lowest id among the decoders of
    // the timeline is the one that walk would meet first. A decoder's loop on the appliance is
    // its id.
    uint32_t loop = kNoLoop;
    bool found = false;
    for (size_t index = 0; index < m_decoders->GetDecoderCount(); ++index) {
        const CDMDecoder* decoder = m_decoders->GetDecoderAt(index);
        if (decoder != nullptr && decoder->GetTimelineId() == timelineId &&
            (!found || decoder->GetId() < loop)) {
            loop = decoder->GetId();
            found = true;
        }
    }
    return loop;
}
