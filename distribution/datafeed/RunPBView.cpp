/*
 * Builds the feed's messages for the run list: BuildMessage sends the base class's current rows
 * through FillRow, while BuildDeleteMessage carries only the ids of removed runs. FillRow joins
 * two sources by the run's id, the view row and the run's record in the data store, and ends with
 * the user-defined fields.
 */
#include "distribution/datafeed/RunPBView.h"

#include "core/comm/VxViewRow.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyField.h"
#include "core/model/RMCommInterface.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewRun.pb.h"

#include <utility>
#include <vector>

RunPBView::RunPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

RunPBView::~RunPBView() = default;

BasePBView::Bytes RunPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewRun::RunView* runs = view->mutable_run_view();
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillRow(*row, *runs->add_run_view_row());
        }
    }
    return view.Serialize();
}

// Reads no rows: the base class writes the removed ids straight into the message's repeated field.
BasePBView::Bytes RunPBView::BuildDeleteMessage() {
    ViewOnArena view;
    AppendRemovedIds(*view->mutable_delete_run_message()->mutable_unique_id());
    return view.Serialize();
}

void RunPBView::FillRow(const CVxViewRow& row, TramoxViewRun::RunViewRow& out) const {
    const auto flag = [this, &row](const char* key) { return GetInt(row, key) != 0; };
    // Kept in a local because it is also the key for the store lookup below, so columns and record
    // describe the same run.
    const auto id = static_cast<uint32_t>(GetInt(row, "lgHeader_UniqueID"));
    out.set_unique_id(id);
    out.set_event_id(static_cast<uint32_t>(GetInt(row, "lgHeader_EventID")));
    out.set_name(NewText(row, "lgHeader_Name"));
    out.set_short_name(NewText(row, "lgHeader_Preamble"));
    out.set_is_running(flag("lgHeader_IsRunning"));
    out.set_has_data(flag("lgHeader_HasData"));
    // Codes travel as the server holds them, named by the schema or not.
    out.set_type(static_cast<TramoxBaseEnums::RunType>(GetInt(row, "lgHeader_Type")));
    out.set_count_first_passing(flag("lgHeader_Count_First_Passing"));
    out.set_count_during_yellow(flag("lgHeader_Count_During_Yellow"));
    out.set_has_staggered_start(flag("lgHeader_Staggered_Start"));
    out.set_start_on_green(flag("lgHeader_Start_On_Green"));
    out.set_minimum_lap_time(GetInt64(row, "lgHeader_Minimum_Laptime"));
    out.set_date_time(GetValue(row, "lgHeader_DateTime"));
    out.set_auto_finish_laps(static_cast<uint32_t>(GetInt(row, "lgHeader_RaceDistance")));
    out.set_auto_finish_time(GetInt64(row, "lgHeader_RaceTime"));

    // The connection, its store and the run's record may each be missing; the chain then yields
    // null and only the record's fields are left out.
    CBaseDataCommInterface* store = GetComm() != nullptr ? GetComm()->GetDataStore() : nullptr;
    if (const CBaseRun* run = store != nullptr ? store->FindRun(id) : nullptr) {
        out.set_auto_finish_method(
            static_cast<TramoxBaseEnums::AutoFinishMethod>(run->GetFinishMethod()));
        // Add appends the range to the row's list, which is empty because the caller passes a
        // newly added row.
        const std::vector<uint32_t>& ignored = run->GetIgnoredTimelines();
        out.mutable_ignored_timeline_id()->Add(ignored.begin(), ignored.end());
    }
    // Stands outside the lookup, so the user-defined fields go out even without a record.
    AppendFieldValues(row, CModifyField::kRunFields, *out.mutable_additional_field());
}
