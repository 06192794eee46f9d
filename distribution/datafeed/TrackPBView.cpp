/*
 * Builds the feed's messages for the track list. BuildMessage turns the base class's non-null rows
 * into track rows through FillRow, and BuildDeleteMessage sends the removed ids as a separate
 * message. All values come from the view's columns; no track record is consulted.
 */
#include "distribution/datafeed/TrackPBView.h"

#include "core/comm/VxViewRow.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewTrack.pb.h"

#include <utility>

TrackPBView::TrackPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

TrackPBView::~TrackPBView() = default;

BasePBView::Bytes TrackPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewTrack::TrackView* tracks = view->mutable_track_view();
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillRow(*row, *tracks->add_track_view_row());
        }
    }
    return view.Serialize();
}

// Fills the delete message instead of the track view, so a receiver can tell a removal from an
// update by which of the two is present.
BasePBView::Bytes TrackPBView::BuildDeleteMessage() {
    ViewOnArena view;
    AppendRemovedIds(*view->mutable_delete_track_message()->mutable_unique_id());
    return view.Serialize();
}

void TrackPBView::FillRow(const CVxViewRow& row, TramoxViewTrack::TrackViewRow& out) const {
    // Converts to the schema's unsigned type; a negative reading would wrap, -1 becoming
    // 4294967295.
    const auto number = [this, &row](const char* key) {
        return static_cast<uint32_t>(GetInt(row, key));
    };
    out.set_unique_id(number("lgHeader_UniqueID"));
    out.set_name(NewText(row, "lgHeader_Name"));
    // A track has no short name of its own: the feed's short name is where it is.
    out.set_short_name(NewText(row, "lgHeader_Venue"));
    out.set_length(GetDouble(row, "lgHeader_Length"));
    // The unit code is cast without a range check, so a value the enum does not name is passed on
    // unchanged.
    out.set_length_unit(static_cast<TramoxBaseEnums::LengthUnit>(GetInt(row, "lgHeader_UseMiles")));
    out.set_no_of_decimals(number("lgHeader_No_Of_Decimals"));
    out.set_photocell_separation(number("lgHeader_Photo_Sep"));
    out.set_photocell_timeout(number("lgHeader_Photo_TimeOut"));
}
