/*
 * Builds filled protobuf messages with fixed contents, so the same arguments give the same field
 * values. Sample() selects one member of the View envelope by number and passes its submessage to
 * the matching Fill function, or, for the four delete members, adds the ids in place.
 * FillResultView and FillLapTimesView can also be called directly, with row counts of the caller's
 * choice. The Fill functions write into a message the caller owns and append to its repeated
 * fields, so they expect a fresh one. The ids are shared constants, so runs, events and tracks in
 * different samples refer to one another.
 */
#include "tests/distribution/protobuf/SampleViews.h"

#include "distribution/protobuf/TramoxViews.pb.h"

#include <string>
#include <tuple>

namespace SampleViews {

namespace {

using namespace TramoxBaseEnums;

// The run that the result, lap, flag, passing, announcement and section time samples name as
// theirs. Changing it here moves them all together; a literal in one sample would break the link.
constexpr uint32_t kRunId = 0x40000003;
constexpr uint32_t kOtherRunId = 0x40000004;
// The events 0x80000001 and 0x80000002 (negative ids, sent wrapped).
constexpr uint32_t kEventId = 0x80000001;
constexpr uint32_t kGroupId = 0x80000002;
// All 32 bits set, which is -1 wrapped into uint32. It stands where an id or a count is absent:
// the parent of a top event, the transponder of a passing, the lap count of a flag period still
// open.
constexpr uint32_t kNoId = 0xFFFFFFFF;
constexpr uint32_t kTrackId = 3;
// 2025-12-17 10:00 UTC, and the same moment in local microseconds.
constexpr uint32_t kRunDate = 1765965600;
// The braces widen to 64 bits before the multiplication. In uint32 arithmetic the product,
// 1'765'965'600'000'000, would wrap modulo 2^32.
constexpr int64_t kRunStart = int64_t{kRunDate} * 1'000'000;
// Being int64_t, it turns products such as 1955 * kSecond into 64-bit arithmetic, and times
// throughout the samples are in microseconds.
constexpr int64_t kSecond = 1'000'000;

// `index` counts from 0 and drives everything that varies: index 0 gives id 101 and number "7",
// index 1 gives id 102 and number "8". Its parity chooses between two sets of names and classes,
// so two consecutive competitors cover both. The texts hold multi-byte UTF-8, which makes byte
// length and character count differ.
void FillCompetitor(TramoxBaseMessages::CompetitorInformation& c, int index, bool extra) {
    const std::string n = std::to_string(index + 1);
    c.set_competitor_id(101 + index);
    c.set_number(std::to_string(7 + index));
    c.set_first_name(index % 2 == 0 ? "Åsa" : "Jörg");
    c.set_last_name(index % 2 == 0 ? "Ørsted" : "Müller");
    c.set_name(index % 2 == 0 ? "Åsa Ørsted" : "Jörg Müller");
    c.set_class_(index % 2 == 0 ? "Pro 東京" : "Rookie");
    // Without `extra` the submessage is never touched and stays absent on the wire.
    // mutable_extra_info() alone would make it present, even with no field set in it.
    if (extra) {
        TramoxBaseMessages::CompetitorInformationExtra& e = *c.mutable_extra_info();
        e.set_points(12.5 + index);
        e.set_comment("Hält die Linie");
        e.set_start_position(3 + index);
        e.set_starting_grid_comment("Reihe " + n);
        // False for even indexes. That is the proto3 default and is not written, so it takes an
        // odd index to put this field on the wire.
        e.set_is_hidden(index % 2 == 1);
        e.set_status(index % 2 == 0 ? "OK" : "DNS");
    }
    TramoxBaseMessages::CompetitorAdditionalField& team = *c.add_additional_field();
    team.set_internal_name("Team");
    team.set_name("Équipe");
    team.set_value("Bleu " + n);
    TramoxBaseMessages::CompetitorAdditionalField& sponsor = *c.add_additional_field();
    sponsor.set_internal_name("Sponsor");
    sponsor.set_name("Sponsor");
    sponsor.set_value("Kōbe Motors");
    c.set_car_registration_number("CR-77" + n);
    c.set_driver_registration_number("DR-104" + n);
    c.set_transponders(std::to_string(1234567 + index) + ", " + std::to_string(2345678 + index));
    c.set_label("Label " + n);
    // The transponder id keeps its kind bits.
    c.set_main_transponder(0x20000000 + 1234567 + index);
}

// Rows differ by small steps in `index`, so no two rows of an update have the same id or lap time:
// row 0 laps in 84.000 s, row 1 in 84.137 s. `sections` and `drivers` size the repeated fields,
// and 0 leaves them empty.
void FillResultRow(TramoxViewResults::ResultViewRow& row, int index, int sections, int drivers) {
    const int64_t lapTime = 84 * kSecond + index * 137'000;
    row.set_row_id(101 + index);
    row.set_position_indicator(index % 2 == 0 ? PNI_BETTER_RANKING : PNI_WORSE_RANKING);
    row.set_position(index + 1);
    // Classes alternate with the parity of the index, so each pair of rows holds one competitor of
    // either class and shares a class position: rows 0 and 1 are first in class, rows 2 and 3
    // second.
    row.set_position_in_class(index / 2 + 1);
    FillCompetitor(*row.mutable_competitor(), index, true);
    TramoxBaseMessages::BestTimes& best = *row.mutable_best_times();
    // Row 1 is the one without a best lap. For row 0 the best is 83.5 s, and the second best
    // below, 83.8 s, is slower as it has to be.
    best.set_best_lap_time(index == 1 ? kNoTime : lapTime - 500'000);
    best.set_best_speed(172.35 - index * 0.1);
    best.set_best_in_lap(7);
    best.set_best_time_of_day(kRunStart + 600 * kSecond + index);
    best.set_second_best_time(lapTime - 200'000);
    best.set_second_best_speed(171.2);
    best.set_second_best_in_lap(12);
    row.set_last_lap_time_indicator(index % 2 == 0 ? TEI_PERSONAL_BEST : TEI_OVERALL_BEST);
    row.set_last_lap_time(lapTime);
    row.set_second_last_lap_time(lapTime + 499'000);
    row.set_third_last_lap_time(index == 0 ? kNoTime : lapTime + 900'000);
    row.set_average_lap_time(lapTime + 1'000'000);
    row.set_last_speed(170.9);
    row.set_pace(lapTime + 300'000);
    // Ten rows share a lap: rows 0 to 9 are on lap 23, rows 10 to 19 on lap 22. With very many
    // rows the value goes below zero, which the int32 field can carry.
    row.set_lap(23 - index / 10);
    row.set_elapsed_time(1955 * kSecond + index * 1'250'000);
    row.set_total_distance(98.44);
    row.set_average_speed(168.2);
    row.set_diff_indicator(DFI_BETTER);
    // One lap and 1.25 s down; 0.25 s ahead (a negative time: laps -1, time 2^48 - 250000);
    // nobody behind (the no-time value: laps 32767, time 2^48 - 1).
    row.set_diff_laps(1);
    row.set_diff_time(1'250'000);
    row.set_gap_indicator(DFI_WORSE);
    row.set_gap_laps(-1);
    // The time is the low 48 bits of a signed 64-bit value and the laps are the bits above them:
    // -1 * 2^48 + (2^48 - 250000) = -250000. The shift needs the 64-bit 1, since a 32-bit int
    // cannot be shifted by 48.
    row.set_gap_time((int64_t{1} << 48) - 250'000);
    row.set_gap_behind_indicator(DFI_BETTER);
    row.set_gap_behind_laps(32767);
    // Put together the same way, 32767 * 2^48 + 2^48 - 1 = 2^63 - 1, which is kNoTime. Laps and
    // time must be changed as a pair to keep this.
    row.set_gap_behind_time((int64_t{1} << 48) - 1);
    row.set_number_behind(std::to_string(8 + index));
    row.set_time_of_day(kRunStart + 1955 * kSecond);
    row.set_last_passing_timeline(2);
    row.set_last_passing_time(kRunStart + 1950 * kSecond);
    // Agrees with the laps above: the last lap minus the second last is lapTime - (lapTime +
    // 499'000).
    row.set_diff_last_lap_time(-499'000);
    row.set_diff_personal_best_indicator(DFI_WORSE);
    row.set_diff_personal_best(12'000);
    row.set_laps_led(5);
    row.set_has_passings(true);
    row.set_has_manuals(index % 2 == 1);
    row.set_has_penalties(true);
    row.set_is_finished(index % 2 == 0);
    row.set_finish_time_correction(-2 * kSecond);
    TramoxBaseMessages::PitInfo& pit = *row.mutable_pit_info();
    // The pit numbers fit the lap count of the first ten rows: last stop on lap 15 plus 8 laps
    // since gives lap 23.
    pit.set_no_pits_stops(2);
    pit.set_last_pit_lap(15);
    pit.set_laps_since_pit(8);
    pit.set_stint_time(680 * kSecond);
    pit.set_total_stint_time(1900 * kSecond);
    for (int s = 0; s < sections; ++s) {
        // Both entries are added once, when the list is built, and the body then gives them equal
        // contents. So `section` and `best_section` keep the same length and order.
        for (TramoxBaseMessages::Section* section : {row.add_section(), row.add_best_section()}) {
            // The modulo stays within the four named indicators, 0 to 3. Section 0 gets TEI_NONE,
            // the default, which is not written.
            section->set_section_indicator(static_cast<TimeIndicator>(s % 4));
            section->set_name("S" + std::to_string(s + 1));
            // Speed sections show a speed, the others a time.
            if (s % 2 == 1) {
                section->set_speed(201.5 + s);
            } else {
                section->set_time(28 * kSecond + s * 1'000 + index);
            }
        }
    }
    for (int d = 0; d < drivers; ++d) {
        TramoxBaseMessages::DriverInfo& driver = *row.add_driver_info();
        driver.set_name("Driver " + std::to_string(d + 1));
        // The second driver slot has no best lap. The others get faster by 0.1 s per slot,
        // starting from the row's own last lap.
        driver.set_best_lap_time(d == 1 ? kNoTime : lapTime - d * 100'000);
        driver.set_best_in_lap(d + 3);
        driver.set_laps(10 + d);
    }
    row.set_state_indicator(index % 2 == 0 ? STI_IN_CURRENT_LAP : STI_GARAGE);
    row.set_pit_indicator(index % 2 == 0 ? PTI_EXITED_PIT : PTI_IN_PIT);
}

// Ten competitors take turns, so ten rows make one lap: row 12 belongs to competitor 103 and is on
// lap 2. The remaining values cycle with different periods to vary the rows.
void FillLapRow(TramoxViewLapTimes::LapTimesViewRow& row, int index) {
    const int64_t timeOfDay = kRunStart + index * 8'400'000;
    row.set_unique_id(5001 + index);
    row.set_competitor_id(101 + index % 10);
    row.set_transponder(index % 7 == 6 ? kNoId : 1234567 + index % 10);
    row.set_timeline_id(1);
    row.set_hits(30 + index % 20);
    row.set_strength(120 + index % 30);
    row.set_noise(10 + index % 5);
    row.set_driver_id(index % 2 == 1 ? 255 : 1);
    row.set_lap(index / 10 + 1);
    row.set_lap_leader(index / 10 + 1);
    // The first passing has no lap time; the no-time value goes out unchanged in the uint64.
    row.set_laptime(index == 0 ? static_cast<uint64_t>(kNoTime) : 83 * kSecond + index * 97);
    row.set_speed(index == 0 ? 0.0 : 172.0 - (index % 50) * 0.01);
    row.set_time_of_day(timeOfDay);
    // The added 1 gives row 0 a nonzero value, so the field is written there too instead of being
    // dropped as a default.
    row.set_elapsed_time(index * 8'400'000 + 1);
    // Each third row has a photocell time, 1.234 ms before the passing. The cast keeps the bits of
    // kNoTime and makes uint64 the type of the whole expression.
    row.set_photocell_time_of_day(index % 3 == 0 ? timeOfDay - 1234
                                                 : static_cast<uint64_t>(kNoTime));
    // Each modulo equals the number of named values of its enum, so only named numbers occur here.
    // Row 0 gets four zeros, and the combination of the four repeats after 60 rows.
    row.set_length_unit(static_cast<LengthUnit>(index % 2));
    row.set_flag(static_cast<FlagState>(index % 5));
    row.set_flag_special(static_cast<FlagStateSpecial>(index % 4));
    row.set_lap_state(static_cast<LapState>(index % 3));
    row.set_is_manual_lap(index % 2 == 1);
}

// The first track leaves the length unit at its default, LU_KILOMETER, and fills the photocell
// fields; the second does the reverse. Between them each field of the row is present once.
void FillTrackView(TramoxViewTrack::TrackView& view) {
    TramoxViewTrack::TrackViewRow& spa = *view.add_track_view_row();
    spa.set_unique_id(kTrackId);
    spa.set_name("Circuit de Spa-Francorchamps");
    spa.set_short_name("Stavelot");
    spa.set_length(7.004);
    spa.set_no_of_decimals(3);
    spa.set_photocell_separation(150);
    spa.set_photocell_timeout(2000);
    TramoxViewTrack::TrackViewRow& laguna = *view.add_track_view_row();
    laguna.set_unique_id(7);
    laguna.set_name("Laguna Seca");
    laguna.set_short_name("Monterey");
    laguna.set_length(2.238);
    laguna.set_length_unit(LU_MILE);
    laguna.set_no_of_decimals(2);
}

void FillEventView(TramoxViewEvent::EventView& view) {
    TramoxViewEvent::EventViewRow& event = *view.add_event_view_row();
    event.set_unique_id(kEventId);
    event.set_track_id(kTrackId);
    event.set_parent_event_id(kNoId);
    event.set_name("Großer Preis");
    event.set_date(kRunDate - 86400);
    event.set_sport(ST_KARTING);
    event.add_additional_field("Nürburg");
    event.add_additional_field("");
    // The group hangs under the event above through its parent id and has no track of its own. The
    // runs of FillRunView point to this group, not to the event.
    TramoxViewEvent::EventViewRow& group = *view.add_event_view_row();
    group.set_unique_id(kGroupId);
    group.set_track_id(kNoId);
    group.set_parent_event_id(kEventId);
    group.set_name("Gruppe A");
    group.set_date(kRunDate);
    // A sport code the enum does not name travels as its number.
    group.set_sport(static_cast<SportType>(5));
}

// Six of the seven bools are true in the race and start_on_green is true in the qualifying, so
// each appears on the wire once.
void FillRunView(TramoxViewRun::RunView& view) {
    TramoxViewRun::RunViewRow& race = *view.add_run_view_row();
    race.set_unique_id(kRunId);
    race.set_event_id(kGroupId);
    race.set_name("Finale Läufe");
    race.set_short_name("F1");
    race.set_is_running(true);
    race.set_has_data(true);
    race.set_type(RT_RACE);
    race.set_count_first_passing(true);
    race.set_count_during_yellow(true);
    race.set_count_during_red(true);
    race.set_has_staggered_start(true);
    race.set_minimum_lap_time(30 * kSecond);
    race.set_date_time(kRunDate);
    race.set_auto_finish_laps(65535);
    race.add_additional_field("Regen");
    race.add_additional_field("Nacht");
    race.add_ignored_timeline_id(4);
    race.add_ignored_timeline_id(6);
    race.set_auto_finish_time(kNoTime);
    race.set_auto_finish_method(FM_TIME_OR_LAPS);
    TramoxViewRun::RunViewRow& qualifying = *view.add_run_view_row();
    qualifying.set_unique_id(kOtherRunId);
    qualifying.set_event_id(kGroupId);
    qualifying.set_name("Qualifying");
    qualifying.set_type(RT_QUALIFY);
    qualifying.set_start_on_green(true);
    qualifying.set_minimum_lap_time(kNoTime);
    qualifying.set_date_time(kRunDate - 7200);
    qualifying.set_auto_finish_laps(12);
    // A negative int64 is encoded as a ten-byte varint, the longest form, while kNoTime takes nine
    // bytes.
    qualifying.set_auto_finish_time(-1);
    qualifying.set_auto_finish_method(FM_INDIVIDUAL_TIME);
}

// The figures agree with each other and with row 0 of the result sample: 1700 s green plus 255 s
// yellow is the elapsed 1955 s, 20 plus 3 laps are the leader's 23, 7 more make 30, and 21 + 2 + 1
// competitors are 24. Change them together.
void FillRunInfoView(TramoxViewRunInfo::RunInfoView& view) {
    TramoxViewRunInfo::RunInfoViewRow& info = *view.add_run_info_view_row();
    info.set_run_id(kRunId);
    info.set_run_name("Finale Läufe");
    info.set_run_type(RT_RACE);
    info.set_event_name("Gruppe A");
    info.set_parent_event_name("Großer Preis");
    info.set_track_name("Circuit de Spa-Francorchamps");
    info.set_track_length(7.004);
    info.set_length_unit(LU_MILE);
    info.set_date_time(kRunDate);
    info.set_time_of_day(kRunStart + 1955 * kSecond);
    info.set_elapsed_time(1955 * kSecond);
    info.set_lead_change_count(4);
    info.set_leader_id(101);
    info.set_leader_no("7");
    info.set_leader_name("Åsa Ørsted");
    info.set_leader_start_lap(18);
    info.set_leader_start_time(kRunStart + 1500 * kSecond);
    info.set_leader_laps(23);
    info.set_leader_average_speed(168.2);
    info.set_leader_race_distance(161.09);
    // A margin of 0.25 s behind: laps -1 and the low 48 bits.
    info.set_margin_of_victory_time((int64_t{1} << 48) - 250'000);
    info.set_margin_of_victory_laps(-1);
    info.set_laps_to_go(7);
    info.set_total_laps(30);
    info.set_time_to_go(kNoTime);
    info.set_best_laptime(83'456'000);
    info.set_best_speed(172.35);
    info.set_best_laptime_competitor_name("Jörg Müller");
    info.set_best_lap(12);
    info.set_flag(FS_YELLOWNC);
    info.set_flag_special(FSS_WHITE);
    info.set_flag_lap(21);
    info.set_flag_time(kRunStart + 1800 * kSecond);
    info.set_start_time(kRunStart);
    info.set_green_time(1700 * kSecond);
    info.set_yellow_time(255 * kSecond);
    info.set_red_time(-1);
    info.set_green_laps(20);
    info.set_yellow_laps(3);
    info.set_yellow_count(2);
    info.set_flag_count(4);
    info.set_competitor_count(24);
    info.set_has_staggered_start(true);
    info.set_qualification_description("107 %");
    info.set_qualification_time(89 * kSecond);
    info.set_competitors_on_track(21);
    info.set_competitors_in_pit(2);
    info.set_competitors_stopped(1);
    info.set_track_temperature(-3.5);
    info.set_temperature_unit(TU_FAHRENHEIT);
    // Both tuples must deduce to the same type for the list to form, which holds because 28 *
    // kSecond and kNoTime are both int64_t. A plain int in one of them would not compile.
    for (const auto& [tla, time, name] : {std::tuple{"ØRS", 28 * kSecond, "Eau Rouge – Raidillon"},
                                          std::tuple{"MÜL", kNoTime, "Pouhon"}}) {
        TramoxBaseMessages::BestSectionTime& best = *info.add_best_section_times();
        best.set_three_letter_abbreviation(tla);
        best.set_time(time);
        best.set_section_name(name);
    }
    info.set_best_possible_laptime(82'900'000);
    info.set_is_running(true);
    // A second row: the schema allows it, although the table holds one.
    TramoxViewRunInfo::RunInfoViewRow& other = *view.add_run_info_view_row();
    other.set_run_id(kOtherRunId);
    // The enum names 0 to 4 only. Proto3 enums are open, so the number 6 is kept when parsed.
    other.set_flag(static_cast<FlagState>(6));
}

// One competitor with the extra information and one without, so both the present and the absent
// submessage occur in one view.
void FillCompetitorView(TramoxViewCompetitor::CompetitorView& view) {
    view.set_unique_id(kRunId);
    view.set_competitor_list_type(CLT_RUN);
    FillCompetitor(*view.add_competitors(), 0, true);
    FillCompetitor(*view.add_competitors(), 1, false);
}

void FillFlagView(TramoxViewFlag::FlagView& view) {
    view.set_run_id(kRunId);
    TramoxViewFlag::FlagTiming& yellow = *view.add_flag_timings();
    yellow.set_flag_start_time(kRunStart + 1500 * kSecond);
    yellow.set_flag_end_time(kRunStart + 1755 * kSecond);
    // End minus start: 1755 s - 1500 s. The next period starts at the same moment this one ends.
    yellow.set_flag_duration_time(255 * kSecond);
    yellow.set_flag_duration_laps(3);
    yellow.set_flag(FS_YELLOW);
    yellow.set_flag_special(FSS_WHITE);
    yellow.set_lap_leader(18);
    yellow.set_unique_id(1);
    yellow.set_is_deleted(true);
    // The latest period: no end yet, and a flag number the enum does not name.
    TramoxViewFlag::FlagTiming& latest = *view.add_flag_timings();
    latest.set_flag_start_time(kRunStart + 1755 * kSecond);
    latest.set_flag_end_time(static_cast<uint64_t>(kNoTime));
    latest.set_flag_duration_time(static_cast<uint64_t>(kNoTime));
    latest.set_flag_duration_laps(kNoId);
    latest.set_flag(static_cast<FlagState>(5));
    latest.set_flag_special(FSS_FINISH);
    latest.set_lap_leader(21);
    latest.set_unique_id(2);
}

// The pit row sets all seven bools of the message, while the finish row leaves most of its fields
// at their defaults.
void FillTimelineView(TramoxViewTimeline::TimelineView& view) {
    TramoxViewTimeline::TimelineViewRow& finish = *view.add_timeline_view_row();
    finish.set_timeline_id(1);
    finish.set_track_id(kTrackId);
    finish.set_name("Start/Ziel");
    finish.set_short_name("SZ");
    finish.set_is_lap_counter(true);
    finish.set_j6_loop_id(17);
    TramoxViewTimeline::TimelineViewRow& pit = *view.add_timeline_view_row();
    pit.set_timeline_id(5);
    pit.set_track_id(kTrackId);
    pit.set_name("Boxengasse Süd");
    pit.set_short_name("BG");
    pit.set_track_order(4);
    pit.set_distance_from_start_finish(6.8);
    pit.set_length_unit(LU_MILE);
    pit.set_in_pit(true);
    pit.set_is_lap_counter(true);
    pit.set_is_pit_counter(true);
    pit.set_is_pit_in(true);
    pit.set_is_pit_out(true);
    pit.set_is_first_after_pit_out(true);
    pit.set_is_blend_line(true);
    pit.set_j6_loop_id(kNoId);
}

void FillPassingView(TramoxViewPassing::PassingView& view) {
    view.set_run_id(kRunId);
    TramoxViewPassing::Passing& decoder = *view.add_passings();
    decoder.set_passing_id(5001);
    decoder.set_passing_quality(PQ_HIGH);
    decoder.set_passing_state(PS_INVALID);
    decoder.set_passing_type(PT_PHOTOCELL_CAMERA);
    decoder.set_time_of_day(kRunStart + 123'456'789);
    decoder.set_timeline_id(1);
    decoder.set_transponder_number(1234567);
    decoder.set_hits(42);
    decoder.set_strength(65535);
    decoder.set_noise(255);
    decoder.set_competitor_id(101);
    decoder.set_has_low_battery(true);
    // A deleted passing without a transponder or a time, of a kind the enum does not name.
    TramoxViewPassing::Passing& manual = *view.add_passings();
    manual.set_passing_id(5002);
    manual.set_passing_quality(PQ_LOW);
    manual.set_passing_state(PS_DELETED);
    manual.set_passing_type(static_cast<PassingType>(7));
    manual.set_time_of_day(kNoTime);
    manual.set_timeline_id(2);
    manual.set_transponder_number(kNoId);
    manual.set_competitor_id(102);
}

void FillSectionView(TramoxViewSection::SectionView& view) {
    TramoxViewSection::SectionViewRow& track = *view.add_section_view_row();
    track.set_unique_id(1);
    track.set_track_id(kTrackId);
    track.set_name("Eau Rouge – Raidillon");
    track.set_short_name("S1");
    track.set_length(1.2);
    track.set_entry_timeline_id(1);
    track.set_exit_timeline_id(2);
    track.set_order(1);
    track.set_section_type(ST_SPEED_TIME);
    TramoxViewSection::SectionViewRow& pit = *view.add_section_view_row();
    pit.set_unique_id(4);
    pit.set_track_id(kTrackId);
    pit.set_name("Boxengasse");
    pit.set_short_name("P");
    pit.set_length(0.4);
    pit.set_length_unit(LU_MILE);
    pit.set_entry_timeline_id(5);
    pit.set_exit_timeline_id(255);
    pit.set_order(4);
    pit.set_index(255);
    pit.set_section_location(SL_PIT);
    pit.set_is_lap_section(true);
    pit.set_section_type(ST_SPEED);
    pit.set_is_pit_in_out(true);
}

void FillAnnouncementView(TramoxViewAnnouncement::AnnouncementView& view) {
    view.set_run_id(kRunId);
    TramoxViewAnnouncement::AnnouncementViewRow& official = *view.add_announcement_row();
    official.set_announcement_id(1);
    official.set_time_of_day(kRunStart - 600 * kSecond);
    // AT_OFFICIAL is 0 and therefore not written; a reader sees it as the default. The second
    // announcement carries a nonzero type.
    official.set_announcement_type(AT_OFFICIAL);
    official.set_message("Start verschoben um 10 Minuten");
    TramoxViewAnnouncement::AnnouncementViewRow& control = *view.add_announcement_row();
    control.set_announcement_id(2);
    control.set_time_of_day(kRunStart + 1400 * kSecond);
    control.set_announcement_type(AT_RACE_CONTROL);
    control.set_message("Wagen 7: Durchfahrtsstrafe – Tempo in der Boxengasse");
}

void FillSectionTimeView(TramoxViewSectionTime::SectionTimeView& view) {
    view.set_run_id(kRunId);
    TramoxViewSectionTime::SectionTimeViewRow& timed = *view.add_section_times_view_row();
    timed.set_unique_id(9001);
    timed.set_competitor_id(101);
    timed.set_section_id(1);
    timed.set_section_time(28'100'000);
    timed.set_section_speed(153.7);
    timed.set_lap(12);
    timed.set_leader_lap(13);
    timed.set_elapsed_time(1010 * kSecond);
    timed.set_entry_time(kRunStart + 982 * kSecond);
    timed.set_exit_time(kRunStart + 1010 * kSecond);
    // The section has been entered but not left: exit, section and elapsed time are kNoTime, and
    // the speed stays unset.
    TramoxViewSectionTime::SectionTimeViewRow& open = *view.add_section_times_view_row();
    open.set_unique_id(9002);
    open.set_competitor_id(102);
    open.set_section_id(4);
    open.set_section_time(kNoTime);
    open.set_lap(3);
    open.set_leader_lap(13);
    open.set_elapsed_time(kNoTime);
    open.set_entry_time(kRunStart + 1011 * kSecond);
    open.set_exit_time(kNoTime);
    open.set_length_unit(LU_MILE);
}

}  // namespace

TramoxViews::View Sample(int member) {
    TramoxViews::View view;
    // `member` is a plain int, so the compiler does not point out a missing case. A new member of
    // the oneof needs a case here and a higher kMemberCount in the header.
    switch (member) {
        case TramoxViews::View::kResultView:
            // Two rows give both an even and an odd index, and with them both branches of the
            // choices made by parity.
            FillResultView(*view.mutable_result_view(), 2, 2, 2);
            break;
        case TramoxViews::View::kTrackView:
            FillTrackView(*view.mutable_track_view());
            break;
        case TramoxViews::View::kEventView:
            FillEventView(*view.mutable_event_view());
            break;
        case TramoxViews::View::kRunView:
            FillRunView(*view.mutable_run_view());
            break;
        case TramoxViews::View::kRuninfoView:
            FillRunInfoView(*view.mutable_runinfo_view());
            break;
        case TramoxViews::View::kCompetitorView:
            FillCompetitorView(*view.mutable_competitor_view());
            break;
        case TramoxViews::View::kLapTimesView:
            FillLapTimesView(*view.mutable_lap_times_view(), 2);
            break;
        case TramoxViews::View::kFlagView:
            FillFlagView(*view.mutable_flag_view());
            break;
        case TramoxViews::View::kTimelineView:
            FillTimelineView(*view.mutable_timeline_view());
            break;
        case TramoxViews::View::kPassingView:
            FillPassingView(*view.mutable_passing_view());
            break;
        case TramoxViews::View::kSectionView:
            FillSectionView(*view.mutable_section_view());
            break;
        case TramoxViews::View::kAnnouncementView:
            FillAnnouncementView(*view.mutable_announcement_view());
            break;
        case TramoxViews::View::kSectionTimeView:
            FillSectionTimeView(*view.mutable_section_time_view());
            break;
        // The braces give the reference a scope of its own; without them the later case labels
        // would jump past its initialisation, which does not compile.
        case TramoxViews::View::kDeleteCompetitorMessage: {
            TramoxViewCompetitor::DeleteCompetitor& gone =
                *view.mutable_delete_competitor_message();
            gone.set_unique_id(kRunId);
            gone.set_competitor_list_type(CLT_RUN);
            gone.add_competitor_id(101);
            gone.add_competitor_id(102);
            break;
        }
        case TramoxViews::View::kDeleteTrackMessage:
            view.mutable_delete_track_message()->add_unique_id(kTrackId);
            // The second mutable call returns the submessage the first one created, so the ids add
            // up.
            view.mutable_delete_track_message()->add_unique_id(7);
            break;
        case TramoxViews::View::kDeleteEventMessage:
            view.mutable_delete_event_message()->add_unique_id(kEventId);
            view.mutable_delete_event_message()->add_unique_id(kGroupId);
            break;
        case TramoxViews::View::kDeleteRunMessage:
            view.mutable_delete_run_message()->add_unique_id(kRunId);
            view.mutable_delete_run_message()->add_unique_id(kOtherRunId);
            break;
        // A number outside 1 to 17 gives a View with no member set, and no error.
        default:
            break;
    }
    return view;
}

// The run id is set even for 0 rows, so an empty update still names its run.
void FillResultView(TramoxViewResults::ResultView& view, int rows, int sections, int drivers) {
    view.set_run_id(kRunId);
    for (int i = 0; i < rows; ++i) {
        FillResultRow(*view.add_result_view_row(), i, sections, drivers);
    }
}

void FillLapTimesView(TramoxViewLapTimes::LapTimesView& view, int rows) {
    view.set_run_id(kRunId);
    for (int i = 0; i < rows; ++i) {
        FillLapRow(*view.add_lap_times_view_row(), i);
    }
}

}  // namespace SampleViews
