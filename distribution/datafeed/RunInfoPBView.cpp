/*
 * Turns the rows of the run-information view into one serialized protobuf View. BuildMessage opens
 * an arena-backed View, passes the base class's rows one by one to FillRow and returns the bytes.
 * FillRow copies columns by key, then takes what the row does not hold from elsewhere: the run
 * record, the connection's conversion helper and, through FillBestSectionTimes, the track. The
 * class adds no state of its own, so a build depends on the rows, run and connection the base
 * class gives at that moment.
 */
#include "distribution/datafeed/RunInfoPBView.h"

#include "core/comm/VxViewRow.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/ConversionHelper.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViewRunInfo.pb.h"

#include <utility>

namespace {

// Builds a column key from a section's place and a suffix: 3 with "BestTime" gives
// "lgHeader_Section3BestTime". The number goes in as given, so the caller must already count from
// 1.
std::string SectionKey(size_t number, const char* suffix) {
    return "lgHeader_Section" + std::to_string(number) + suffix;
}

}  // namespace

RunInfoPBView::RunInfoPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

RunInfoPBView::~RunInfoPBView() = default;

// Asking for the mutable sub-message marks it present, so with no rows the View still carries an
// empty run-info view. The bytes are made while the arena is alive; pointers to the row messages
// must not outlive this call.
BasePBView::Bytes RunInfoPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewRunInfo::RunInfoView* info = view->mutable_runinfo_view();
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillRow(*row, *info->add_run_info_view_row());
        }
    }
    return view.Serialize();
}

void RunInfoPBView::FillRow(const CVxViewRow& row, TramoxViewRunInfo::RunInfoViewRow& out) const {
    using namespace TramoxBaseEnums;
    // The cast wraps a negative reading instead of clamping it: -1 goes out as 4294967295.
    const auto unsignedInt = [this, &row](const char* key) {
        return static_cast<uint32_t>(GetInt(row, key));
    };
    out.set_run_id(unsignedInt("lgHeader_RunID"));
    out.set_run_name(NewText(row, "lgHeader_Run"));
    out.set_track_name(NewText(row, "lgHeader_Track"));
    out.set_event_name(NewText(row, "lgHeader_Event"));
    out.set_parent_event_name(NewText(row, "lgHeader_ParentEvent"));
    out.set_track_length(GetDouble(row, "lgHeader_Length"));
    // Enum values travel as the server holds them, named or not.
    out.set_length_unit(static_cast<LengthUnit>(GetInt(row, "lgHeader_UseMiles")));
    out.set_date_time(GetValue(row, "lgHeader_DateTime"));
    out.set_is_running(GetInt(row, "lgHeader_IsRunning") != 0);
    out.set_time_of_day(GetInt64(row, "lgHeader_TimeOfDay"));
    out.set_elapsed_time(GetInt64(row, "lgHeader_ElapsedTime"));
    out.set_lead_change_count(unsignedInt("lgHeader_LeadChangeCount"));
    out.set_leader_id(unsignedInt("lgHeader_LeaderID"));
    out.set_leader_no(NewText(row, "lgHeader_LeaderNo"));
    out.set_leader_name(NewText(row, "lgHeader_Leader"));
    out.set_leader_start_lap(unsignedInt("lgHeader_LeaderStartLap"));
    out.set_leader_start_time(GetInt64(row, "lgHeader_LeaderStartTime"));
    out.set_leader_laps(unsignedInt("lgHeader_Laps"));
    out.set_leader_average_speed(GetDouble(row, "lgHeader_AvgSpeed"));
    out.set_leader_race_distance(GetDouble(row, "lgHeader_RaceDistance"));
    // One column packs both a lap count and a time, which DiffLaps and DiffTime take apart.
    // Reading it once makes both fields describe the same margin.
    const int64_t margin = GetInt64(row, "lgLabel_Margin_of_Victory");
    out.set_margin_of_victory_laps(DiffLaps(margin));
    out.set_margin_of_victory_time(static_cast<int64_t>(DiffTime(margin)));
    out.set_laps_to_go(unsignedInt("lgHeader_LapsToGo"));
    out.set_time_to_go(GetInt64(row, "lgHeader_TimeToGo"));
    out.set_best_laptime(GetInt64(row, "lgHeader_Best_Laptime"));
    out.set_best_speed(GetDouble(row, "lgHeader_BestSpd"));
    out.set_best_laptime_competitor_name(NewText(row, "lgHeader_BestLapBy"));
    out.set_best_lap(unsignedInt("lgHeader_In_Lap"));
    out.set_flag(static_cast<FlagState>(GetInt(row, "lgHeader_Flag")));
    out.set_flag_special(static_cast<FlagStateSpecial>(GetInt(row, "lgHeader_FlagSpecial")));
    out.set_flag_lap(unsignedInt("lgHeader_FlagLap"));
    out.set_flag_time(GetInt64(row, "lgHeader_FlagTime"));
    out.set_start_time(GetInt64(row, "lgHeader_StartTime"));
    out.set_green_time(GetInt64(row, "lgHeader_GreenTime"));
    out.set_yellow_time(GetInt64(row, "lgHeader_YellowTime"));
    out.set_red_time(GetInt64(row, "lgHeader_RedTime"));
    out.set_green_laps(unsignedInt("lgHeader_GreenLaps"));
    out.set_yellow_laps(unsignedInt("lgHeader_YellowLaps"));
    out.set_yellow_count(unsignedInt("lgHeader_YellowCount"));
    out.set_flag_count(unsignedInt("lgHeader_FlagCount"));
    out.set_competitor_count(unsignedInt("lgLabel_No_Competitors"));
    // The run record, not the view, knows the start method.
    out.set_has_staggered_start(GetRun() != nullptr &&
                                (GetRun()->GetFlags() & CBaseRun::kFlagStartStaggered) != 0);
    out.set_qualification_description(NewText(row, "lgHeader_NotQualifiedDescription"));
    out.set_qualification_time(GetInt64(row, "lgHeader_NotQualifiedTime"));
    out.set_competitors_on_track(unsignedInt("lgHeader_OnTrack"));
    out.set_competitors_in_pit(unsignedInt("lgHeader_InPits"));
    out.set_competitors_stopped(unsignedInt("lgHeader_Stopped"));
    out.set_track_temperature(GetDouble(row, "lgHeader_TrackTemperature"));
    // The unit belongs to the connection rather than the row, and the temperature above is copied
    // without conversion here.
    out.set_temperature_unit(
        static_cast<TemperatureUnit>(CConversionHelper::Instance(GetComm())->GetTemperatureUnit()));
    out.set_best_possible_laptime(GetInt64(row, "lgHeader_BestPossibleLaptime"));
    FillBestSectionTimes(row, out);
}

// Walks the best-lap sections in their order and looks up each one's place in the full section
// list, because the columns are numbered by that place. With sections A, B, C and best-lap
// sections C, A, the first entry reads the Section3 columns and the second the Section1 columns.
void RunInfoPBView::FillBestSectionTimes(const CVxViewRow& row,
                                         TramoxViewRunInfo::RunInfoViewRow& out) const {
    CBaseTrack* track = GetRun() != nullptr ? GetRun()->GetTrack() : nullptr;
    // With no run or no track the row goes out without section times; the fields set before stay
    // as they are.
    if (track == nullptr) {
        return;
    }
    CObjectVector<CBaseSection>& sections = track->GetSections();
    CObjectVector<CBaseSection>& bestLap = track->GetBestLapSections();
    for (size_t index = 0; index < bestLap.GetCount(); ++index) {
        const CBaseSection* section = bestLap.GetAt(index);
        // A null section ends the walk, so entries after it are not sent, unlike a null row in
        // BuildMessage, which is merely skipped.
        if (section == nullptr) {
            break;
        }
        // The server numbers its pairs over the whole section list, from 1; a section the list
        // lacks names pair 0, which no view has.
        size_t number = 0;
        // Sections are matched by pointer, so both lists must refer to the same objects; an equal
        // copy would not be found.
        for (size_t place = 0; place < sections.GetCount(); ++place) {
            if (sections.GetAt(place) == section) {
                number = place + 1;
                break;
            }
        }
        // The entry is added even when the number stayed 0, which keeps the entries in step with
        // the best-lap list.
        TramoxBaseMessages::BestSectionTime* entry = out.add_best_section_times();
        entry->set_three_letter_abbreviation(NewText(row, SectionKey(number, "BestTLA")));
        entry->set_time(GetInt64(row, SectionKey(number, "BestTime")));
        entry->set_section_name(section->GetName());
    }
}
