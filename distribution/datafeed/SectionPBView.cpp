#include "distribution/datafeed/SectionPBView.h"

#include "core/foundation/TextEncoding.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewSection.pb.h"

SectionPBView::SectionPBView() : BasePBView(nullptr, {}) {}

SectionPBView::~SectionPBView() = default;

BasePBView::Bytes SectionPBView::BuildSectionView(CBaseTrack* track, const CBaseSection* section) {
    ViewOnArena view;
    TramoxViewSection::SectionView& rows = *view->mutable_section_view();
    if (track != nullptr) {
        ForOneOrAll(track->GetSections(), section, [&](const CBaseSection& each) {
            FillRow(*rows.add_section_view_row(), each, *track);
        });
    }
    return view.Serialize();
}

void SectionPBView::FillRow(TramoxViewSection::SectionViewRow& row, const CBaseSection& section,
                            const CBaseTrack& track) {
    row.set_unique_id(section.GetId());
    // The names come from the data manager as they were entered; a client's parser refuses a
    // whole View over one ill-formed string, so each bad sequence goes as U+FFFD.
    row.set_name(SanitizeUtf8(section.GetName()));
    row.set_short_name(SanitizeUtf8(section.GetShortName()));
    row.set_track_id(track.GetId());
    row.set_length_unit(static_cast<TramoxBaseEnums::LengthUnit>(LengthUnitOf(&track)));
    row.set_length(section.GetLength());
    row.set_entry_timeline_id(section.GetEntryTimelineId());
    row.set_exit_timeline_id(section.GetExitTimelineId());
    row.set_order(section.GetOrder());
    // A section the track has not placed holds 255 in both indices and goes as a track section.
    if (section.IsPitSection()) {
        row.set_index(section.GetPitSectionIndex());
        row.set_section_location(TramoxBaseEnums::SL_PIT);
    } else {
        row.set_index(section.GetTrackSectionIndex());
        row.set_section_location(TramoxBaseEnums::SL_TRACK);
    }
    if (section.HasFlag(CBaseSection::kShowTimeAndSpeed)) {
        row.set_section_type(TramoxBaseEnums::ST_SPEED_TIME);
    } else if (section.HasFlag(CBaseSection::kShowSpeed)) {
        row.set_section_type(TramoxBaseEnums::ST_SPEED);
    }
    row.set_is_pit_in_out(section.HasFlag(CBaseSection::kPitInOut));
}
