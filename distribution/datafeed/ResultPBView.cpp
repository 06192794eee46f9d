/*
 * Turns the result rows of the bound view into one serialised message for the bound run.
 * BuildMessage first makes a Layout, holding the track's sections, their column keys and the
 * driver setting, and then passes it to FillRow for each row sent. FillRow copies the plain cells
 * and calls a helper for each nested part: competitor, best times, pits, sections, drivers and
 * indicators. The small functions at the top translate the view's highlight and marker codes into
 * the feed's enums.
 */
#include "distribution/datafeed/ResultPBView.h"

#include "core/comm/TransponderUsage.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/RMCommInterface.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViewResults.pb.h"

#include <utility>

namespace {

using namespace TramoxBaseEnums;

// A section with either flag has a speed in its column instead of a time.
constexpr uint8_t kMeasuresSpeed = CBaseSection::kShowSpeed | CBaseSection::kShowTimeAndSpeed;
constexpr int kDriverSlots = 6;
// A row that stands for no record (a group row of the mirror).
constexpr int32_t kNoRecord = -1;

// Worse (6) has no counterpart in this enum and falls to none with the unknown codes.
TimeIndicator TimeIndicatorOf(uint8_t highlight) {
    switch (highlight) {
        case 3:
            return TEI_PERSONAL_BEST;
        case 4:
            return TEI_OVERALL_BEST;
        case 5:
            return TEI_BETTER;
        default:
            return TEI_NONE;
    }
}

// For differences only better and worse have a meaning here; the two best codes, 3 and 4, give
// none.
DiffIndicator DiffIndicatorOf(uint8_t highlight) {
    switch (highlight) {
        case 5:
            return DFI_BETTER;
        case 6:
            return DFI_WORSE;
        default:
            return DFI_NONE;
    }
}

// StateOf, PitOf and PositionOf all decode the same marker cell, and no code appears in two of
// them. A row therefore shows at most one state, pit or position sign at a time: marker 7 gives in
// pit, with state and position none. A new code belongs in just one of the three.
StateIndicator StateOf(int32_t marker) {
    switch (marker) {
        case 1:
            return STI_IN_CURRENT_LAP;
        case 2:
            return STI_MISSED_ONE_LAP;
        case 3:
            return STI_MISSED_SEVERAL_LAPS;
        case 8:
            return STI_DNS;
        case 9:
            return STI_DNF;
        case 10:
            return STI_DQ;
        case 13:
            return STI_GARAGE;
        default:
            return STI_NONE;
    }
}

PitIndicator PitOf(int32_t marker) {
    switch (marker) {
        case 7:
            return PTI_IN_PIT;
        case 11:
            return PTI_ENTERED_PIT;
        case 12:
            return PTI_EXITED_PIT;
        default:
            return PTI_NONE;
    }
}

PositionIndicator PositionOf(int32_t marker) {
    switch (marker) {
        case 4:
            return PNI_BETTER_RANKING;
        case 5:
            return PNI_WORSE_RANKING;
        default:
            return PNI_NONE;
    }
}

// Builds the key of a numbered column: "lgHeader_Sec_" and 2 give "lgHeader_Sec_2".
std::string Numbered(const char* prefix, size_t number) {
    return prefix + std::to_string(number);
}

}  // namespace

ResultPBView::ResultPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

ResultPBView::~ResultPBView() = default;

BasePBView::Bytes ResultPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewResults::ResultView* results = view->mutable_result_view();
    if (GetRun() != nullptr) {
        results->set_run_id(GetRun()->GetId());
    }
    // Made before the loop, so the keys are put together once per message and not once per row.
    const Layout layout = MakeLayout();
    for (const CVxViewRow* row : GetRows()) {
        // Group rows hold no result, and their id of -1 would go out as 4294967295.
        if (row != nullptr && row->GetId() != kNoRecord) {
            FillRow(*row, layout, *results->add_result_view_row());
        }
    }
    return view.Serialize();
}

// The section list and the two key lists grow together, so index i means the same section in all
// three; FillSections depends on that. The section pointers are borrowed from the track, so a
// layout must not outlive the message it was made for.
ResultPBView::Layout ResultPBView::MakeLayout() const {
    Layout layout;
    // Without a run or a track the lists stay empty, and the rows go without sections.
    CBaseTrack* track = GetRun() != nullptr ? GetRun()->GetTrack() : nullptr;
    if (track != nullptr) {
        CObjectVector<CBaseSection>& sections = track->GetSections();
        for (size_t index = 0; index < sections.GetCount(); ++index) {
            // A null slot is skipped but still counts in the index. With orders 1 and 3 in slots 0
            // and 2 and a null slot 1, the keys are Sec_1 and Sec_3 for the last times, SecBest_0
            // and SecBest_2 for the best ones.
            if (const CBaseSection* section = sections.GetAt(index)) {
                layout.sections.push_back(section);
                layout.sectionKeys.push_back(Numbered("lgHeader_Sec_", section->GetOrder()));
                // The server numbers its best-section columns by the section's place in the list.
                layout.bestSectionKeys.push_back(Numbered("lgHeader_SecBest_", index));
            }
        }
    }
    // Read once per message: the mode decides for every row alike.
    layout.driverSlots = GetComm() != nullptr && TransponderUsage::IsDriverId(*GetComm());
    if (layout.driverSlots) {
        // Looked up for each message, so the names follow the language in use at that time.
        layout.driverName = CLanguages::CurrentText("lgHeader_Driver");
    }
    return layout;
}

void ResultPBView::FillRow(const CVxViewRow& row, const Layout& layout,
                           TramoxViewResults::ResultViewRow& out) const {
    out.set_row_id(static_cast<uint32_t>(row.GetId()));
    out.set_position(static_cast<uint32_t>(GetInt(row, "lgHeader_Pos")));
    out.set_position_in_class(static_cast<uint32_t>(GetInt(row, "lgHeader_PosInClass")));
    // A result always asks for the extras, such as points, start position and status.
    FillCompetitorInformation(row, *out.mutable_competitor(), true);
    FillBestTimes(row, out);

    out.set_last_lap_time(GetInt64(row, "lgHeader_LastTm"));
    out.set_last_speed(GetDouble(row, "lgHeader_LastSpd"));
    out.set_lap(GetInt(row, "lgHeader_Laps"));
    out.set_second_last_lap_time(GetInt64(row, "lgHeader_2ndLastTm"));
    out.set_third_last_lap_time(GetInt64(row, "lgHeader_3thLastTm"));
    out.set_average_lap_time(GetInt64(row, "lgHeader_AvgTm"));
    out.set_pace(GetInt64(row, "lgHeader_Pace"));
    out.set_elapsed_time(GetInt64(row, "lgHeader_TotalTm"));
    out.set_total_distance(GetDouble(row, "lgHeader_TotalDistance"));
    out.set_average_speed(GetDouble(row, "lgHeader_AvgSpeed"));

    // The cell packs laps and time into one number, so it is read once and split. One lap and 2.5
    // seconds are stored as 281474979210656, that is 2^48 + 2,500,000, and go out as laps 1 and
    // time 2500000.
    const int64_t diff = GetInt64(row, "lgHeader_Diff");
    out.set_diff_laps(DiffLaps(diff));
    // The time part has 48 bits, so the cast to signed cannot change it.
    out.set_diff_time(static_cast<int64_t>(DiffTime(diff)));
    const int64_t gap = GetInt64(row, "lgHeader_Gap");
    out.set_gap_laps(DiffLaps(gap));
    out.set_gap_time(static_cast<int64_t>(DiffTime(gap)));
    // Unlike the gaps, this difference is sent whole: it compares two times and has no laps to
    // split off.
    out.set_diff_last_lap_time(GetInt64(row, "lgHeader_LastTmDiff"));
    out.set_time_of_day(GetInt64(row, "lgHeader_TimeOfDay"));
    out.set_last_passing_timeline(
        static_cast<uint32_t>(GetInt(row, "lgHeader_LastPassingTimeline")));
    out.set_last_passing_time(GetInt64(row, "lgHeader_LastPassingTime"));
    const int64_t gapBehind = GetInt64(row, "lgHeader_GapBehind");
    out.set_gap_behind_laps(DiffLaps(gapBehind));
    out.set_gap_behind_time(static_cast<int64_t>(DiffTime(gapBehind)));
    out.set_number_behind(NewText(row, "lgHeader_NumberBehind"));

    out.set_diff_personal_best(GetInt64(row, "lgHeader_PersBestDiff"));
    out.set_laps_led(static_cast<uint32_t>(GetInt(row, "lgHeader_LapsLed")));
    out.set_has_passings(GetInt(row, "lgHeader_HasPassings") != 0);
    out.set_has_manuals(GetInt(row, "lgHeader_HasManuals") != 0);
    out.set_has_penalties(GetInt(row, "lgHeader_HasPenalties") != 0);
    out.set_is_finished(GetInt(row, "lgHeader_IsFinished") != 0);
    FillPitInfo(row, out);
    FillSections(row, layout, out);
    // Outside driver-id mode the list stays empty, which also saves the reads of columns the view
    // may not have.
    if (layout.driverSlots) {
        FillDriverInfo(row, layout, out);
    }
    out.set_finish_time_correction(GetInt64(row, "lgHeader_Finish_Correction"));
    SetIndicators(row, out);
}

// Fills the best and second best lap. Times go through GetInt64 and speeds through GetDouble,
// since each reader accepts its own kinds of value.
void ResultPBView::FillBestTimes(const CVxViewRow& row,
                                 TramoxViewResults::ResultViewRow& out) const {
    TramoxBaseMessages::BestTimes* best = out.mutable_best_times();
    best->set_best_lap_time(GetInt64(row, "lgHeader_BestTm"));
    best->set_best_speed(GetDouble(row, "lgHeader_BestSpd"));
    best->set_best_in_lap(static_cast<int32_t>(GetValue(row, "lgHeader_In_Lap")));
    best->set_best_time_of_day(GetInt64(row, "lgHeader_BestTOD"));
    best->set_second_best_time(GetInt64(row, "lgHeader_2nd_Best"));
    best->set_second_best_speed(GetDouble(row, "lgHeader_2nd_Spd"));
    best->set_second_best_in_lap(static_cast<int32_t>(GetValue(row, "lgHeader_2nd_Lap")));
}

// Fills the pit part of a row; the two stint times are in microseconds, the other three fields are
// counts or lap numbers.
void ResultPBView::FillPitInfo(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const {
    TramoxBaseMessages::PitInfo* pit = out.mutable_pit_info();
    pit->set_no_pits_stops(static_cast<uint32_t>(GetInt(row, "lgHeader_NoPitsStops")));
    pit->set_last_pit_lap(static_cast<int32_t>(GetValue(row, "lgHeader_LastPitLap")));
    pit->set_laps_since_pit(static_cast<int32_t>(GetValue(row, "lgHeader_SincePit")));
    pit->set_stint_time(GetInt64(row, "lgHeader_StintTime"));
    pit->set_total_stint_time(GetInt64(row, "lgHeader_TotalStintTime"));
}

void ResultPBView::FillSections(const CVxViewRow& row, const Layout& layout,
                                TramoxViewResults::ResultViewRow& out) const {
    const auto fill = [this, &row](const CBaseSection& section, const std::string& key,
                                   TramoxBaseMessages::Section& entry) {
        // Names go whole: the server writes them so, and clients cut at their own width.
        entry.set_name(section.GetShortName());
        // Exactly one of speed and time is set per entry, so a client can tell from the field
        // which of them the section measures.
        if ((section.GetFlags() & kMeasuresSpeed) != 0) {
            entry.set_speed(GetDouble(row, key));
        } else {
            entry.set_time(GetInt64(row, key));
        }
        // The highlight belongs to the same cell as the value, hence the same key.
        entry.set_section_indicator(TimeIndicatorOf(GetHighlight(row, key)));
    };
    // The last and best sections are two lists of equal length in the same order, so entry i of
    // both is the same section. A value missing from the view still gets its entry; leaving it out
    // would shift the ones after it.
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        fill(*layout.sections[i], layout.sectionKeys[i], *out.add_section());
    }
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        fill(*layout.sections[i], layout.bestSectionKeys[i], *out.add_best_section());
    }
}

// Sends all six driver slots whether or not the row has values for them, so a slot's place in the
// list stays fixed.
void ResultPBView::FillDriverInfo(const CVxViewRow& row, const Layout& layout,
                                  TramoxViewResults::ResultViewRow& out) const {
    struct SlotKeys {
        std::string bestTime, bestInLap, laps;
    };
    // The keys do not depend on the run or the language, so they are built on the first call and
    // shared by all builders afterwards. The driver's name does depend on the language and comes
    // from the layout.
    static const std::vector<SlotKeys> kSlots = [] {
        std::vector<SlotKeys> slots;
        for (int slot = 0; slot < kDriverSlots; ++slot) {
            slots.push_back({Numbered("lgHeader_Driver_BestTm_", slot),
                             Numbered("lgHeader_Driver_Best_In_Lap_", slot),
                             Numbered("lgHeader_Driver_Laps_", slot)});
        }
        return slots;
    }();
    for (size_t slot = 0; slot < kSlots.size(); ++slot) {
        TramoxBaseMessages::DriverInfo* info = out.add_driver_info();
        // Columns count from 0 and names from 1: slot 0 reads "lgHeader_Driver_BestTm_0" and is
        // shown as number 1.
        info->set_name(layout.driverName + " " + std::to_string(slot + 1));
        info->set_best_lap_time(GetInt64(row, kSlots[slot].bestTime));
        info->set_best_in_lap(static_cast<int32_t>(GetValue(row, kSlots[slot].bestInLap)));
        info->set_laps(static_cast<int32_t>(GetValue(row, kSlots[slot].laps)));
    }
}

// Position, state and pit come from the marker cell's value; the others come from the highlight of
// the cell whose value FillRow has already sent.
void ResultPBView::SetIndicators(const CVxViewRow& row,
                                 TramoxViewResults::ResultViewRow& out) const {
    const int32_t marker = GetInt(row, "lgHeader_Marker");
    out.set_position_indicator(PositionOf(marker));
    // A lap time can be a personal or overall best and needs the time decoder; the differences
    // below use the better-or-worse one.
    out.set_last_lap_time_indicator(TimeIndicatorOf(GetHighlight(row, "lgHeader_LastTm")));
    out.set_diff_indicator(DiffIndicatorOf(GetHighlight(row, "lgHeader_Diff")));
    out.set_gap_indicator(DiffIndicatorOf(GetHighlight(row, "lgHeader_Gap")));
    out.set_gap_behind_indicator(DiffIndicatorOf(GetHighlight(row, "lgHeader_GapBehind")));
    out.set_diff_personal_best_indicator(
        DiffIndicatorOf(GetHighlight(row, "lgHeader_PersBestDiff")));
    out.set_state_indicator(StateOf(marker));
    out.set_pit_indicator(PitOf(marker));
}
