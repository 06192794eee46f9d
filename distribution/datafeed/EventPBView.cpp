/*
 * Sends the event rows of the bound view, and in a separate message the ids of the rows an update
 * removed. The build walks the current row set and has FillRow copy the cells by column key; the
 * deletion reads no cells, since the row ids are enough.
 */
#include "distribution/datafeed/EventPBView.h"

#include "core/comm/VxViewRow.h"
#include "core/model/ModifyField.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewEvent.pb.h"

#include <utility>

EventPBView::EventPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

EventPBView::~EventPBView() = default;

BasePBView::Bytes EventPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewEvent::EventView* events = view->mutable_event_view();
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillRow(*row, *events->add_event_view_row());
        }
    }
    return view.Serialize();
}

BasePBView::Bytes EventPBView::BuildDeleteMessage() {
    ViewOnArena view;
    AppendRemovedIds(*view->mutable_delete_event_message()->mutable_unique_id());
    return view.Serialize();
}

void EventPBView::FillRow(const CVxViewRow& row, TramoxViewEvent::EventViewRow& out) const {
    // GetInt reads the cell as signed and the cast keeps all 32 bits, so a negative id passes
    // through the unsigned field unharmed.
    const auto id = [this, &row](const char* key) {
        return static_cast<uint32_t>(GetInt(row, key));
    };
    out.set_unique_id(id("lgHeader_UniqueID"));
    out.set_track_id(id("lgHeader_TrackID"));
    out.set_parent_event_id(id("lgHeader_ParentEventID"));
    out.set_name(NewText(row, "lgHeader_Name"));
    // GetValue is the reader that accepts date cells; GetInt takes unsigned and integer values.
    out.set_date(GetValue(row, "lgHeader_Date"));
    // The server already reports 3 for an event without a sport; any code goes as it is.
    out.set_sport(static_cast<TramoxBaseEnums::SportType>(GetInt(row, "lgHeader_Sport")));
    AppendFieldValues(row, CModifyField::kEventFields, *out.mutable_additional_field());
}
