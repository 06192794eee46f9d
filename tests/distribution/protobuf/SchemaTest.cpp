// The schema against its contract: every message's fields (file, package, name, number, type,
// label, packing) and every enum value as the generated descriptors give them, the files'
// imports in order, the one file option, the declaration order, and nothing more (no service,
// extension, nested type or option). Client writers compile these files; a number or a type that
// moved would break every client silently.
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// kOptional means singular, as descriptors label a proto3 field that is not repeated. It does not
// mean the `optional` keyword, which would give the message a hidden oneof and so fail the oneof
// count in the field test.
enum Label { kOptional, kRepeated };

// One expected field. A message exists for the field test only through its rows, and the order of
// rows counts twice: within a message it is the order of the fields, and the first row of each
// message gives the order of messages in their file. A message without fields cannot be expressed;
// if the schema had one, its file's message count would not match.
struct FieldRow {
    // Also names the file: the tests add ".proto" to it, so a package and its file must keep the
    // same name.
    const char* package;
    // The bare name. Joined to the package with a dot, it is the full name used to look the
    // message up.
    const char* message;
    // The name as the schema spells it, so "class" and not the C++ accessor class_.
    const char* name;
    // The number that identifies the field on the wire. It need not follow the position:
    // competitor_id has number 12 and is the first row of CompetitorInformation.
    int number;
    // The scalar's name, or the dot-led full name of a message or enum.
    const char* type;
    // Compared only as repeated or not repeated.
    Label label;
    // True for the five repeated uint32 fields, which proto3 packs by default into one
    // length-delimited record. Strings and messages cannot be packed, so their repeated rows say
    // false.
    bool packed;
};

// In each file's order of messages, each message's fields in their order of declaration.
const FieldRow kFields[] = {
    {"TramoxViews", "View", "result_view", 1, ".TramoxViewResults.ResultView", kOptional, false},
    {"TramoxViews", "View", "track_view", 2, ".TramoxViewTrack.TrackView", kOptional, false},
    {"TramoxViews", "View", "event_view", 3, ".TramoxViewEvent.EventView", kOptional, false},
    {"TramoxViews", "View", "run_view", 4, ".TramoxViewRun.RunView", kOptional, false},
    {"TramoxViews", "View", "runinfo_view", 5, ".TramoxViewRunInfo.RunInfoView", kOptional, false},
    {"TramoxViews", "View", "competitor_view", 6, ".TramoxViewCompetitor.CompetitorView", kOptional,
     false},
    {"TramoxViews", "View", "lap_times_view", 7, ".TramoxViewLapTimes.LapTimesView", kOptional,
     false},
    {"TramoxViews", "View", "flag_view", 8, ".TramoxViewFlag.FlagView", kOptional, false},
    {"TramoxViews", "View", "timeline_view", 9, ".TramoxViewTimeline.TimelineView", kOptional,
     false},
    {"TramoxViews", "View", "passing_view", 10, ".TramoxViewPassing.PassingView", kOptional, false},
    {"TramoxViews", "View", "section_view", 11, ".TramoxViewSection.SectionView", kOptional, false},
    {"TramoxViews", "View", "announcement_view", 12, ".TramoxViewAnnouncement.AnnouncementView",
     kOptional, false},
    {"TramoxViews", "View", "section_time_view", 13, ".TramoxViewSectionTime.SectionTimeView",
     kOptional, false},
    {"TramoxViews", "View", "delete_competitor_message", 14,
     ".TramoxViewCompetitor.DeleteCompetitor", kOptional, false},
    {"TramoxViews", "View", "delete_track_message", 15, ".TramoxViewTrack.DeleteTrack", kOptional,
     false},
    {"TramoxViews", "View", "delete_event_message", 16, ".TramoxViewEvent.DeleteEvent", kOptional,
     false},
    {"TramoxViews", "View", "delete_run_message", 17, ".TramoxViewRun.DeleteRun", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "row_id", 1, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "position_indicator", 2,
     ".TramoxBaseEnums.PositionIndicator", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "position", 3, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "position_in_class", 4, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "competitor", 5,
     ".TramoxBaseMessages.CompetitorInformation", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "best_times", 6, ".TramoxBaseMessages.BestTimes",
     kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "last_lap_time_indicator", 7,
     ".TramoxBaseEnums.TimeIndicator", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "last_lap_time", 8, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "second_last_lap_time", 9, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "third_last_lap_time", 10, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "average_lap_time", 11, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "last_speed", 12, "double", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "pace", 13, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "lap", 14, "int32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "elapsed_time", 15, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "total_distance", 16, "double", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "average_speed", 17, "double", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_indicator", 18, ".TramoxBaseEnums.DiffIndicator",
     kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_laps", 19, "int32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_time", 20, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_indicator", 21, ".TramoxBaseEnums.DiffIndicator",
     kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_laps", 22, "int32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_time", 23, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_behind_indicator", 24,
     ".TramoxBaseEnums.DiffIndicator", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_behind_laps", 25, "int32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "gap_behind_time", 26, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "number_behind", 27, "string", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "time_of_day", 28, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "last_passing_timeline", 29, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "last_passing_time", 30, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_last_lap_time", 31, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_personal_best_indicator", 32,
     ".TramoxBaseEnums.DiffIndicator", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "diff_personal_best", 33, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "laps_led", 34, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "has_passings", 35, "bool", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "has_manuals", 36, "bool", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "has_penalties", 37, "bool", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "is_finished", 38, "bool", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "finish_time_correction", 39, "int64", kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "pit_info", 40, ".TramoxBaseMessages.PitInfo", kOptional,
     false},
    {"TramoxViewResults", "ResultViewRow", "section", 41, ".TramoxBaseMessages.Section", kRepeated,
     false},
    {"TramoxViewResults", "ResultViewRow", "best_section", 42, ".TramoxBaseMessages.Section",
     kRepeated, false},
    {"TramoxViewResults", "ResultViewRow", "driver_info", 43, ".TramoxBaseMessages.DriverInfo",
     kRepeated, false},
    {"TramoxViewResults", "ResultViewRow", "state_indicator", 44, ".TramoxBaseEnums.StateIndicator",
     kOptional, false},
    {"TramoxViewResults", "ResultViewRow", "pit_indicator", 45, ".TramoxBaseEnums.PitIndicator",
     kOptional, false},
    {"TramoxViewResults", "ResultView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewResults", "ResultView", "result_view_row", 2, ".TramoxViewResults.ResultViewRow",
     kRepeated, false},
    {"TramoxViewTrack", "TrackViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "name", 2, "string", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "short_name", 3, "string", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "length", 4, "double", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "length_unit", 5, ".TramoxBaseEnums.LengthUnit", kOptional,
     false},
    {"TramoxViewTrack", "TrackViewRow", "no_of_decimals", 6, "uint32", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "photocell_separation", 7, "uint32", kOptional, false},
    {"TramoxViewTrack", "TrackViewRow", "photocell_timeout", 8, "uint32", kOptional, false},
    {"TramoxViewTrack", "TrackView", "track_view_row", 1, ".TramoxViewTrack.TrackViewRow",
     kRepeated, false},
    {"TramoxViewTrack", "DeleteTrack", "unique_id", 1, "uint32", kRepeated, true},
    {"TramoxViewEvent", "EventViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "track_id", 2, "uint32", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "parent_event_id", 3, "uint32", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "name", 4, "string", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "date", 5, "uint32", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "sport", 6, ".TramoxBaseEnums.SportType", kOptional, false},
    {"TramoxViewEvent", "EventViewRow", "additional_field", 7, "string", kRepeated, false},
    {"TramoxViewEvent", "EventView", "event_view_row", 1, ".TramoxViewEvent.EventViewRow",
     kRepeated, false},
    {"TramoxViewEvent", "DeleteEvent", "unique_id", 1, "uint32", kRepeated, true},
    {"TramoxViewRun", "RunViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "event_id", 2, "uint32", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "name", 3, "string", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "short_name", 4, "string", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "is_running", 5, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "has_data", 6, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "type", 7, ".TramoxBaseEnums.RunType", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "count_first_passing", 8, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "count_during_yellow", 9, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "count_during_red", 10, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "has_staggered_start", 11, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "start_on_green", 12, "bool", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "minimum_lap_time", 13, "int64", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "date_time", 14, "uint32", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "auto_finish_laps", 15, "uint32", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "additional_field", 16, "string", kRepeated, false},
    {"TramoxViewRun", "RunViewRow", "ignored_timeline_id", 17, "uint32", kRepeated, true},
    {"TramoxViewRun", "RunViewRow", "auto_finish_time", 18, "int64", kOptional, false},
    {"TramoxViewRun", "RunViewRow", "auto_finish_method", 19, ".TramoxBaseEnums.AutoFinishMethod",
     kOptional, false},
    {"TramoxViewRun", "RunView", "run_view_row", 1, ".TramoxViewRun.RunViewRow", kRepeated, false},
    {"TramoxViewRun", "DeleteRun", "unique_id", 1, "uint32", kRepeated, true},
    {"TramoxViewRunInfo", "RunInfoViewRow", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "run_name", 2, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "run_type", 3, ".TramoxBaseEnums.RunType", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "event_name", 4, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "parent_event_name", 5, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "track_name", 6, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "track_length", 7, "double", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "length_unit", 8, ".TramoxBaseEnums.LengthUnit",
     kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "date_time", 9, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "time_of_day", 10, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "elapsed_time", 11, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "lead_change_count", 12, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_id", 13, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_no", 14, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_name", 15, "string", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_start_lap", 16, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_start_time", 17, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_laps", 18, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_average_speed", 19, "double", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "leader_race_distance", 20, "double", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "margin_of_victory_time", 21, "int64", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "margin_of_victory_laps", 22, "int32", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "laps_to_go", 23, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "total_laps", 24, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "time_to_go", 25, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_laptime", 26, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_speed", 27, "double", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_laptime_competitor_name", 28, "string", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_lap", 29, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "flag", 30, ".TramoxBaseEnums.FlagState", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "flag_special", 31, ".TramoxBaseEnums.FlagStateSpecial",
     kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "flag_lap", 32, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "flag_time", 33, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "start_time", 34, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "green_time", 35, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "yellow_time", 36, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "red_time", 37, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "green_laps", 38, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "yellow_laps", 39, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "yellow_count", 40, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "flag_count", 41, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "competitor_count", 42, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "has_staggered_start", 43, "bool", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "qualification_description", 44, "string", kOptional,
     false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "qualification_time", 45, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "competitors_on_track", 46, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "competitors_in_pit", 47, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "competitors_stopped", 48, "uint32", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "track_temperature", 49, "double", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "temperature_unit", 50,
     ".TramoxBaseEnums.TemperatureUnit", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_section_times", 51,
     ".TramoxBaseMessages.BestSectionTime", kRepeated, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "best_possible_laptime", 52, "int64", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoViewRow", "is_running", 53, "bool", kOptional, false},
    {"TramoxViewRunInfo", "RunInfoView", "run_info_view_row", 1,
     ".TramoxViewRunInfo.RunInfoViewRow", kRepeated, false},
    {"TramoxViewCompetitor", "CompetitorView", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewCompetitor", "CompetitorView", "competitor_list_type", 2,
     ".TramoxBaseEnums.CompetitorListType", kOptional, false},
    {"TramoxViewCompetitor", "CompetitorView", "competitors", 3,
     ".TramoxBaseMessages.CompetitorInformation", kRepeated, false},
    {"TramoxViewCompetitor", "DeleteCompetitor", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewCompetitor", "DeleteCompetitor", "competitor_list_type", 2,
     ".TramoxBaseEnums.CompetitorListType", kOptional, false},
    {"TramoxViewCompetitor", "DeleteCompetitor", "competitor_id", 3, "uint32", kRepeated, true},
    {"TramoxViewFlag", "FlagTiming", "flag_start_time", 1, "uint64", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "flag_end_time", 2, "uint64", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "flag_duration_time", 3, "uint64", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "flag_duration_laps", 4, "uint32", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "flag", 5, ".TramoxBaseEnums.FlagState", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "flag_special", 6, ".TramoxBaseEnums.FlagStateSpecial",
     kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "lap_leader", 7, "uint32", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "unique_id", 8, "uint32", kOptional, false},
    {"TramoxViewFlag", "FlagTiming", "is_deleted", 9, "bool", kOptional, false},
    {"TramoxViewFlag", "FlagView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewFlag", "FlagView", "flag_timings", 2, ".TramoxViewFlag.FlagTiming", kRepeated,
     false},
    {"TramoxViewTimeline", "TimelineViewRow", "timeline_id", 1, "uint32", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "track_id", 2, "uint32", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "name", 3, "string", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "short_name", 4, "string", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "track_order", 5, "uint32", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "distance_from_start_finish", 6, "double", kOptional,
     false},
    {"TramoxViewTimeline", "TimelineViewRow", "length_unit", 7, ".TramoxBaseEnums.LengthUnit",
     kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "in_pit", 8, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_lap_counter", 9, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_pit_counter", 10, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_pit_in", 11, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_pit_out", 12, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_first_after_pit_out", 13, "bool", kOptional,
     false},
    {"TramoxViewTimeline", "TimelineViewRow", "is_blend_line", 14, "bool", kOptional, false},
    {"TramoxViewTimeline", "TimelineViewRow", "j6_loop_id", 15, "uint32", kOptional, false},
    {"TramoxViewTimeline", "TimelineView", "timeline_view_row", 1,
     ".TramoxViewTimeline.TimelineViewRow", kRepeated, false},
    {"TramoxViewPassing", "Passing", "passing_id", 1, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "passing_quality", 2, ".TramoxBaseEnums.PassingQuality",
     kOptional, false},
    {"TramoxViewPassing", "Passing", "passing_state", 3, ".TramoxBaseEnums.PassingState", kOptional,
     false},
    {"TramoxViewPassing", "Passing", "passing_type", 4, ".TramoxBaseEnums.PassingType", kOptional,
     false},
    {"TramoxViewPassing", "Passing", "time_of_day", 5, "int64", kOptional, false},
    {"TramoxViewPassing", "Passing", "timeline_id", 6, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "transponder_number", 7, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "hits", 8, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "strength", 9, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "noise", 10, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "competitor_id", 11, "uint32", kOptional, false},
    {"TramoxViewPassing", "Passing", "has_low_battery", 12, "bool", kOptional, false},
    {"TramoxViewPassing", "PassingView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewPassing", "PassingView", "passings", 2, ".TramoxViewPassing.Passing", kRepeated,
     false},
    {"TramoxViewSection", "SectionViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "track_id", 2, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "name", 3, "string", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "short_name", 4, "string", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "length", 5, "double", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "length_unit", 6, ".TramoxBaseEnums.LengthUnit",
     kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "entry_timeline_id", 7, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "exit_timeline_id", 8, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "order", 9, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "index", 10, "uint32", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "section_location", 11,
     ".TramoxBaseEnums.SectionLocation", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "is_lap_section", 12, "bool", kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "section_type", 13, ".TramoxBaseEnums.SectionType",
     kOptional, false},
    {"TramoxViewSection", "SectionViewRow", "is_pit_in_out", 14, "bool", kOptional, false},
    {"TramoxViewSection", "SectionView", "section_view_row", 1, ".TramoxViewSection.SectionViewRow",
     kRepeated, false},
    {"TramoxViewAnnouncement", "AnnouncementViewRow", "announcement_id", 1, "uint32", kOptional,
     false},
    {"TramoxViewAnnouncement", "AnnouncementViewRow", "time_of_day", 2, "int64", kOptional, false},
    {"TramoxViewAnnouncement", "AnnouncementViewRow", "announcement_type", 3,
     ".TramoxBaseEnums.AnnouncementType", kOptional, false},
    {"TramoxViewAnnouncement", "AnnouncementViewRow", "message", 4, "string", kOptional, false},
    {"TramoxViewAnnouncement", "AnnouncementView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewAnnouncement", "AnnouncementView", "announcement_row", 2,
     ".TramoxViewAnnouncement.AnnouncementViewRow", kRepeated, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "competitor_id", 2, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "transponder", 3, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "timeline_id", 4, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "hits", 5, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "strength", 6, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "noise", 7, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "driver_id", 8, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "lap", 9, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "lap_leader", 10, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "laptime", 11, "uint64", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "speed", 12, "double", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "time_of_day", 13, "uint64", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "elapsed_time", 14, "uint64", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "photocell_time_of_day", 15, "uint64", kOptional,
     false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "length_unit", 16, ".TramoxBaseEnums.LengthUnit",
     kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "flag", 17, ".TramoxBaseEnums.FlagState", kOptional,
     false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "flag_special", 18,
     ".TramoxBaseEnums.FlagStateSpecial", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "lap_state", 19, ".TramoxBaseEnums.LapState",
     kOptional, false},
    {"TramoxViewLapTimes", "LapTimesViewRow", "is_manual_lap", 20, "bool", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewLapTimes", "LapTimesView", "lap_times_view_row", 2,
     ".TramoxViewLapTimes.LapTimesViewRow", kRepeated, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "unique_id", 1, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "competitor_id", 2, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "section_id", 3, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "section_time", 4, "int64", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "section_speed", 5, "double", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "lap", 6, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "leader_lap", 7, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "elapsed_time", 8, "int64", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "entry_time", 9, "int64", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "exit_time", 10, "int64", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeViewRow", "length_unit", 11,
     ".TramoxBaseEnums.LengthUnit", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeView", "run_id", 1, "uint32", kOptional, false},
    {"TramoxViewSectionTime", "SectionTimeView", "section_times_view_row", 2,
     ".TramoxViewSectionTime.SectionTimeViewRow", kRepeated, false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "points", 1, "double", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "comment", 2, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "start_position", 3, "uint32", kOptional,
     false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "starting_grid_comment", 4, "string",
     kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "is_hidden", 5, "bool", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformationExtra", "status", 6, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorAdditionalField", "internal_name", 1, "string", kOptional,
     false},
    {"TramoxBaseMessages", "CompetitorAdditionalField", "name", 2, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorAdditionalField", "value", 3, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "competitor_id", 12, "uint32", kOptional,
     false},
    {"TramoxBaseMessages", "CompetitorInformation", "number", 1, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "first_name", 2, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "last_name", 3, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "name", 4, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "class", 5, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "extra_info", 6,
     ".TramoxBaseMessages.CompetitorInformationExtra", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "additional_field", 7,
     ".TramoxBaseMessages.CompetitorAdditionalField", kRepeated, false},
    {"TramoxBaseMessages", "CompetitorInformation", "car_registration_number", 8, "string",
     kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "driver_registration_number", 9, "string",
     kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "transponders", 10, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "label", 11, "string", kOptional, false},
    {"TramoxBaseMessages", "CompetitorInformation", "main_transponder", 13, "uint32", kOptional,
     false},
    {"TramoxBaseMessages", "BestTimes", "best_lap_time", 1, "int64", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "best_speed", 2, "double", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "best_in_lap", 3, "int32", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "best_time_of_day", 4, "int64", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "second_best_time", 5, "int64", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "second_best_speed", 6, "double", kOptional, false},
    {"TramoxBaseMessages", "BestTimes", "second_best_in_lap", 7, "int32", kOptional, false},
    {"TramoxBaseMessages", "PitInfo", "no_pits_stops", 1, "uint32", kOptional, false},
    {"TramoxBaseMessages", "PitInfo", "last_pit_lap", 2, "int32", kOptional, false},
    {"TramoxBaseMessages", "PitInfo", "laps_since_pit", 3, "int32", kOptional, false},
    {"TramoxBaseMessages", "PitInfo", "stint_time", 4, "int64", kOptional, false},
    {"TramoxBaseMessages", "PitInfo", "total_stint_time", 5, "int64", kOptional, false},
    {"TramoxBaseMessages", "Section", "section_indicator", 1, ".TramoxBaseEnums.TimeIndicator",
     kOptional, false},
    {"TramoxBaseMessages", "Section", "name", 2, "string", kOptional, false},
    {"TramoxBaseMessages", "Section", "speed", 3, "double", kOptional, false},
    {"TramoxBaseMessages", "Section", "time", 4, "int64", kOptional, false},
    {"TramoxBaseMessages", "DriverInfo", "name", 1, "string", kOptional, false},
    {"TramoxBaseMessages", "DriverInfo", "best_lap_time", 2, "int64", kOptional, false},
    {"TramoxBaseMessages", "DriverInfo", "best_in_lap", 3, "int32", kOptional, false},
    {"TramoxBaseMessages", "DriverInfo", "laps", 4, "int32", kOptional, false},
    {"TramoxBaseMessages", "BestSectionTime", "three_letter_abbreviation", 1, "string", kOptional,
     false},
    {"TramoxBaseMessages", "BestSectionTime", "time", 2, "int64", kOptional, false},
    {"TramoxBaseMessages", "BestSectionTime", "section_name", 3, "string", kOptional, false},
};

// One expected enum of TramoxBaseEnums.proto, the file that holds all enums of the schema.
// Position in kEnums is compared with position in that file, so a new enum must be inserted at the
// matching place, not just appended.
struct EnumRow {
    // Without the package, as the descriptor's name() gives it. The field table writes the same
    // enum with its package and a leading dot.
    const char* name;
    // Name and number in order of declaration. Each list starts with 0, as proto3 demands of the
    // first value, but numbers may have gaps: SportType goes from 4 to 6, PassingType from 3 to 6.
    // So the number has to be written out and cannot be taken from the position.
    std::vector<std::pair<const char*, int>> values;
};

// In the order of the file.
const std::vector<EnumRow> kEnums = {
    {"PositionIndicator", {{"PNI_NONE", 0}, {"PNI_BETTER_RANKING", 1}, {"PNI_WORSE_RANKING", 2}}},
    {"StateIndicator",
     {{"STI_NONE", 0},
      {"STI_IN_CURRENT_LAP", 1},
      {"STI_MISSED_ONE_LAP", 2},
      {"STI_MISSED_SEVERAL_LAPS", 3},
      {"STI_DNS", 4},
      {"STI_DNF", 5},
      {"STI_DQ", 6},
      {"STI_GARAGE", 7}}},
    {"PitIndicator",
     {{"PTI_NONE", 0}, {"PTI_ENTERED_PIT", 1}, {"PTI_IN_PIT", 2}, {"PTI_EXITED_PIT", 3}}},
    {"DiffIndicator", {{"DFI_NONE", 0}, {"DFI_BETTER", 1}, {"DFI_WORSE", 2}}},
    {"TimeIndicator",
     {{"TEI_NONE", 0}, {"TEI_BETTER", 1}, {"TEI_PERSONAL_BEST", 2}, {"TEI_OVERALL_BEST", 3}}},
    {"RunType", {{"RT_PRACTICE", 0}, {"RT_QUALIFY", 1}, {"RT_RACE", 2}}},
    {"SportType",
     {{"ST_NONE", 0},
      {"ST_KARTING", 1},
      {"ST_MOTOCROSS", 2},
      {"ST_CAR_RACING", 3},
      {"ST_BIKE_RACING", 4},
      {"ST_CYCLING", 6},
      {"ST_ICE_SKATING", 7},
      {"ST_RUNNING", 8},
      {"ST_INLINE_SKATING", 10},
      {"ST_STOCK_CAR_RACING", 11},
      {"ST_SWIMMING", 12},
      {"ST_OTHER", 13},
      {"ST_COMPETITION_KARTING", 996},
      {"ST_RENTAL_KARTING", 997},
      {"ST_OTHER_ON_ROAD", 998},
      {"ST_OTHER_OFF_ROAD", 999}}},
    {"LengthUnit", {{"LU_KILOMETER", 0}, {"LU_MILE", 1}}},
    {"FlagState",
     {{"FS_WARMUP", 0}, {"FS_GREEN", 1}, {"FS_YELLOW", 2}, {"FS_YELLOWNC", 3}, {"FS_RED", 4}}},
    {"FlagStateSpecial", {{"FSS_NORMAL", 0}, {"FSS_WHITE", 1}, {"FSS_FINISH", 2}, {"FSS_STOP", 3}}},
    {"TemperatureUnit", {{"TU_CELSIUS", 0}, {"TU_FAHRENHEIT", 1}}},
    {"CompetitorListType", {{"CLT_EVENT", 0}, {"CLT_RUN", 1}}},
    {"LapState", {{"LS_NORMAL", 0}, {"LS_DELETED", 1}, {"LS_INVALID", 2}}},
    {"PassingState", {{"PS_NORMAL", 0}, {"PS_DELETED", 1}, {"PS_INVALID", 2}}},
    {"PassingType",
     {{"PT_NORMAL", 0},
      {"PT_PHOTOCELL1", 1},
      {"PT_PHOTOCELL2", 2},
      {"PT_MANUAL", 3},
      {"PT_PHOTOCELL_CAMERA", 6}}},
    {"PassingQuality", {{"PQ_VERY_LOW", 0}, {"PQ_LOW", 1}, {"PQ_MEDIUM", 2}, {"PQ_HIGH", 3}}},
    {"SectionLocation", {{"SL_TRACK", 0}, {"SL_PIT", 1}}},
    {"SectionType", {{"ST_TIME", 0}, {"ST_SPEED", 1}, {"ST_SPEED_TIME", 2}}},
    {"AnnouncementType", {{"AT_OFFICIAL", 0}, {"AT_RACE_CONTROL", 1}}},
    {"AutoFinishMethod",
     {{"FM_NONE", 0},
      {"FM_TIME", 1},
      {"FM_LAPS", 2},
      {"FM_TIME_AND_LAPS", 3},
      {"FM_TIME_OR_LAPS", 4},
      {"FM_INDIVIDUAL_LAPS", 5},
      {"FM_INDIVIDUAL_TIME", 6}}},
};

// One expected file of the schema. The table drives both the import test and the test that reads
// the files' text, so an entry here has to exist as a linked descriptor and as a file in the
// schema directory.
struct FileRow {
    // Looked up in the descriptor pool as it stands, so it has to be the name the file was
    // compiled under, with no directory in front.
    const char* name;
    // Direct imports only, in the order of the import statements. TramoxViews.proto therefore does
    // not list the two base files, which it reaches through the others.
    std::vector<const char*> imports;
};

// The envelope's file, its thirteen view files and the two base files. The envelope's imports do
// not follow the numbers of its members: lap_times_view is member 7, but its file is the twelfth
// import. A new file imported by one of these fails the import comparison until it is entered in
// the importing row, and it needs a row of its own to be checked itself.
const std::vector<FileRow> kFiles = {
    {"TramoxViews.proto",
     {"TramoxViewResults.proto", "TramoxViewTrack.proto", "TramoxViewEvent.proto",
      "TramoxViewRun.proto", "TramoxViewRunInfo.proto", "TramoxViewCompetitor.proto",
      "TramoxViewFlag.proto", "TramoxViewTimeline.proto", "TramoxViewPassing.proto",
      "TramoxViewSection.proto", "TramoxViewAnnouncement.proto", "TramoxViewLapTimes.proto",
      "TramoxViewSectionTime.proto"}},
    {"TramoxViewResults.proto", {"TramoxBaseEnums.proto", "TramoxBaseMessages.proto"}},
    {"TramoxViewTrack.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewEvent.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewRun.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewRunInfo.proto", {"TramoxBaseEnums.proto", "TramoxBaseMessages.proto"}},
    {"TramoxViewCompetitor.proto", {"TramoxBaseEnums.proto", "TramoxBaseMessages.proto"}},
    {"TramoxViewFlag.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewTimeline.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewPassing.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewSection.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewAnnouncement.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewLapTimes.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxViewSectionTime.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxBaseMessages.proto", {"TramoxBaseEnums.proto"}},
    {"TramoxBaseEnums.proto", {}},
};

// The envelope's file, loaded with everything it imports.
const FileDescriptor* Root() {
    // Going through the generated class ties the test binary to the generated code, whose
    // registration at start-up fills the generated pool. The descriptor belongs to that pool and
    // must not be deleted.
    return TramoxViews::View::descriptor()->file();
}

// Returns null for a name the pool does not know, so callers assert before they use the result.
// The pool owns the descriptor, as with Root().
const FileDescriptor* FindFile(const std::string& name) {
    return DescriptorPool::generated_pool()->FindFileByName(name);
}

// Spells a field's type the way the table does, so one string comparison covers scalars, messages
// and enums. A scalar gives "uint32", an enum field gives ".TramoxBaseEnums.RunType".
std::string TypeName(const FieldDescriptor& field) {
    // type() is the declared type, so int32, sint32 and uint32 stay distinct although they share
    // or nearly share a C++ type. That matters because they are encoded differently.
    switch (field.type()) {
        case FieldDescriptor::TYPE_MESSAGE:
            // full_name() has no leading dot, so it is added here to match the table.
            return "." + field.message_type()->full_name();
        case FieldDescriptor::TYPE_ENUM:
            return "." + field.enum_type()->full_name();
        default:
            // Only for scalars. For a message or an enum, type_name() would say just "message" or
            // "enum" and a change from one type to another would go unnoticed, which is why those
            // have cases of their own.
            return field.type_name();
    }
}

// Works in two steps: the rows are first grouped by message and by file, then each group is
// compared with its descriptor. Counts are compared as well as contents, so a field or message
// that the schema has and the table lacks fails just like one that is missing or altered.
TEST(DataFeedSchemaTest, EveryFieldOfEveryMessageAsTheTableGivesIt) {
    ASSERT_NE(Root(), nullptr);
    // Sorted by full name, so the loop below does not visit messages in the table's order. The
    // order within one message is kept by the vector.
    std::map<std::string, std::vector<const FieldRow*>> byMessage;
    // Keeps what the sorted map above loses: for each file, the message names in the order in
    // which they first appear in the table.
    std::map<std::string, std::vector<std::string>> messagesByFile;
    // A reference to the array's own element. The map stores its address, which stays valid
    // because kFields has static storage; a copy made by the loop would leave dangling pointers.
    for (const FieldRow& row : kFields) {
        const std::string fullName = std::string(row.package) + "." + row.message;
        // operator[] creates an empty vector on first sight of a message, so empty means first
        // row. This must come before the push_back below. The 17 rows of View thus add the name
        // "View" once.
        if (byMessage[fullName].empty()) {
            messagesByFile[std::string(row.package) + ".proto"].push_back(row.message);
        }
        byMessage[fullName].push_back(&row);
    }
    for (const auto& [fullName, rows] : byMessage) {
        // Adds the message's name to each failure inside the loop; otherwise the output would show
        // only the unequal values.
        SCOPED_TRACE(fullName);
        const Descriptor* message =
            DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
        // An ASSERT leaves the whole test, not just this pass of the loop, so the messages after a
        // missing one are not looked at in that run.
        ASSERT_NE(message, nullptr);
        // front() needs a row to exist, and it does: a key enters the map together with its first
        // row.
        EXPECT_EQ(message->file()->name(), std::string(rows.front()->package) + ".proto");
        EXPECT_EQ(message->file()->package(), rows.front()->package);
        // Has to stop the test on a mismatch, because the loop below uses one index for both sides
        // and would read past the end of `rows` if the message had more fields. If it holds and
        // the rows match, the table is complete for this message.
        ASSERT_EQ(message->field_count(), static_cast<int>(rows.size()));
        for (int i = 0; i < message->field_count(); ++i) {
            // The table lists the fields in their order of declaration.
            const FieldDescriptor& field = *message->field(i);
            // Paired by position, not by number. Two fields that swap places in the file are
            // reported even if their numbers stay the same.
            const FieldRow& row = *rows[i];
            SCOPED_TRACE(row.name);
            // A string is compared with a char pointer here, so the characters count and not the
            // addresses. From here on EXPECT is used, so one run lists all differences of a field.
            EXPECT_EQ(field.name(), row.name);
            EXPECT_EQ(field.number(), row.number);
            // A changed type can leave the number intact and still make old readers misread the
            // bytes, for example int64 against double.
            EXPECT_EQ(TypeName(field), row.type);
            EXPECT_EQ(field.is_repeated(), row.label == kRepeated);
            // Holds the effective packing, including the proto3 default. The packed rows are true
            // although the next check finds no option, so the packing comes from the syntax and
            // not from a [packed = true] in the file.
            EXPECT_EQ(field.is_packed(), row.packed);
            // An options message with nothing set serialises to 0 bytes, so one comparison rules
            // out all options at once, `deprecated` and `packed` among them.
            EXPECT_EQ(field.options().ByteSizeLong(), 0u) << "no field option";
        }
        // No oneof but the envelope's, not even the hidden one of a proto3 optional field.
        EXPECT_EQ(message->oneof_decl_count(), fullName == "TramoxViews.View" ? 1 : 0);
        // Also rules out map fields, since protobuf turns each of them into a nested entry
        // message.
        EXPECT_EQ(message->nested_type_count(), 0);
        EXPECT_EQ(message->enum_type_count(), 0);
        EXPECT_EQ(message->extension_count(), 0);
        EXPECT_EQ(message->extension_range_count(), 0);
        // As for the fields: 0 bytes means that no message option is set.
        EXPECT_EQ(message->options().ByteSizeLong(), 0u);
    }
    // Each file declares its messages in the table's order and no others.
    for (const auto& [fileName, names] : messagesByFile) {
        SCOPED_TRACE(fileName);
        const FileDescriptor* file = FindFile(fileName);
        // A null here would be dereferenced in the next line.
        ASSERT_NE(file, nullptr);
        // Catches a message that the table does not know at all, which the loop over the table's
        // messages cannot see. It also guards the index into `names`. TramoxBaseEnums.proto has no
        // rows and so is not visited here; the enum test checks that it declares no message.
        ASSERT_EQ(file->message_type_count(), static_cast<int>(names.size()));
        for (int i = 0; i < file->message_type_count(); ++i) {
            // For example, TramoxViewResults.proto must declare ResultViewRow before ResultView,
            // as the table has them.
            EXPECT_EQ(file->message_type(i)->name(), names[i]);
        }
    }
}

// A oneof holds at most one member, so a View carries a single update and setting another member
// clears the first. The number 17 also appears as kMemberCount in SampleViews.h and as the cases
// of Sample(), and the three have to change together.
TEST(DataFeedSchemaTest, TheEnvelopeIsOneOneofOfSeventeenMembers) {
    const Descriptor& view = *TramoxViews::View::descriptor();
    // Asserted first because the lines below index oneof 0.
    ASSERT_EQ(view.oneof_decl_count(), 1);
    // The oneof's name is not sent, but generated code is built from it: C++ gets msg_case(), for
    // example. A rename would break client sources and leave the bytes as they were.
    EXPECT_EQ(view.oneof_decl(0)->name(), "msg");
    EXPECT_EQ(view.oneof_decl(0)->field_count(), 17);
    // Equal to the oneof's own count, so no field stands beside it. The loop confirms this field
    // by field.
    EXPECT_EQ(view.field_count(), 17);
    for (int i = 0; i < view.field_count(); ++i) {
        // Compares addresses, which works because a descriptor exists once per pool. A field
        // outside a oneof would give null and fail.
        EXPECT_EQ(view.field(i)->containing_oneof(), view.oneof_decl(0));
    }
}

// The table already implies this order. It is spelled out here because it is the one message whose
// numbers do not rise with the declaration, and a row sorted into numeric order would look like a
// harmless tidy-up.
TEST(DataFeedSchemaTest, CompetitorInformationDeclaresItsIdFirst) {
    const Descriptor& info = *TramoxBaseMessages::CompetitorInformation::descriptor();
    // Numbers in order of declaration, which is how field(i) counts; it does not sort by number.
    std::vector<int> declared;
    for (int i = 0; i < info.field_count(); ++i) {
        declared.push_back(info.field(i)->number());
    }
    // Compared as a whole, so a failure prints both sequences side by side. It also fixes the
    // count at thirteen fields.
    EXPECT_EQ(declared, (std::vector<int>{12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
    // C++ reaches the field named class under a name of its own.
    TramoxBaseMessages::CompetitorInformation competitor;
    // `class` is a C++ keyword, so the generator adds an underscore to the accessor. The
    // descriptor still says "class", as the table does. If the accessor were named otherwise, this
    // would fail at compile time.
    competitor.set_class_("Pro");
    EXPECT_EQ(competitor.class_(), "Pro");
}

// Walks file and table in step by position, at two levels: enums in the file, then values in the
// enum. The sizes are asserted before each level, so neither side is read past its end and nothing
// extra goes unnoticed.
TEST(DataFeedSchemaTest, EveryEnumValueAsTheTableGivesIt) {
    const FileDescriptor* file = FindFile("TramoxBaseEnums.proto");
    ASSERT_NE(file, nullptr);
    // The table's field types rest on this package: each enum type there begins with
    // ".TramoxBaseEnums.".
    EXPECT_EQ(file->package(), "TramoxBaseEnums");
    // Covers the one file the field test does not visit.
    EXPECT_EQ(file->message_type_count(), 0);
    // The twenty enums of the table, no more and no fewer.
    ASSERT_EQ(file->enum_type_count(), static_cast<int>(kEnums.size()));
    // Collects the value names of all enums together, since protobuf puts them in the scope of the
    // package and not of their enum. SportType and SectionType both use the prefix ST_, so a clash
    // between enums is a real possibility when values are added.
    std::set<std::string> valueNames;
    // Counts insertions, while the set counts distinct names. The two differ as soon as a name
    // occurs twice: A, B, A gives 3 and 2.
    size_t valueCount = 0;
    for (size_t i = 0; i < kEnums.size(); ++i) {
        // Descriptor indexes are int, hence the cast from size_t.
        const EnumDescriptor& type = *file->enum_type(static_cast<int>(i));
        SCOPED_TRACE(kEnums[i].name);
        EXPECT_EQ(type.name(), kEnums[i].name);
        // Guards the index into `values`. A value appended to the schema but not to the table
        // stops the test here.
        ASSERT_EQ(type.value_count(), static_cast<int>(kEnums[i].values.size()));
        for (int v = 0; v < type.value_count(); ++v) {
            EXPECT_EQ(type.value(v)->name(), kEnums[i].values[v].first);
            // The number is what is sent. A renumbered value would still parse, since proto3 enums
            // are open, but would mean something else to an existing client.
            EXPECT_EQ(type.value(v)->number(), kEnums[i].values[v].second);
            EXPECT_EQ(type.value(v)->options().ByteSizeLong(), 0u);
            valueNames.insert(type.value(v)->name());
            ++valueCount;
        }
        // Also rules out allow_alias, the option that lets two names of an enum share a number.
        EXPECT_EQ(type.options().ByteSizeLong(), 0u);
    }
    // With the table as it stands, both sides are 85.
    EXPECT_EQ(valueNames.size(), valueCount) << "value names are unique within the package";
}

// Checks what belongs to a file as a whole and not to its messages: syntax, package, imports,
// services, extensions and options. The files' contents are covered by the tests above.
TEST(DataFeedSchemaTest, FilesWithTheirImportsInOrderAndOneOption) {
    ASSERT_NE(Root(), nullptr);
    for (const FileRow& row : kFiles) {
        SCOPED_TRACE(row.name);
        const FileDescriptor* file = FindFile(row.name);
        ASSERT_NE(file, nullptr);
        // The syntax decides how fields without a value are treated, whether repeated numbers are
        // packed by default and whether unknown enum numbers are kept, so the other tests depend
        // on it.
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
        // The rule by which the field test derives file names from packages.
        EXPECT_EQ(file->package() + ".proto", file->name());
        std::vector<std::string> imports;
        for (int i = 0; i < file->dependency_count(); ++i) {
            // dependency(i) counts in the order of the import statements and lists direct imports
            // only, which is what the table holds.
            imports.push_back(file->dependency(i)->name());
        }
        // The table holds char pointers, so they are copied into strings first; the vectors then
        // compare by characters. For TramoxBaseEnums.proto both sides are empty.
        EXPECT_EQ(imports, std::vector<std::string>(row.imports.begin(), row.imports.end()));
        // A public or weak import also appears among the dependencies above and would look like an
        // ordinary one there. These two counts tell them apart.
        EXPECT_EQ(file->public_dependency_count(), 0);
        EXPECT_EQ(file->weak_dependency_count(), 0);
        EXPECT_EQ(file->service_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
        // The one file option of the schema: the enums' file asks for code optimised for speed.
        google::protobuf::FileOptions expected;
        // Making one side a std::string compares the text. Two char pointers would be compared by
        // address, and the result would depend on whether the literals are merged.
        if (row.name == std::string("TramoxBaseEnums.proto")) {
            // SPEED is also what protobuf assumes without the option. FileOptions records whether
            // a field was set, though, so writing it out gives bytes and leaving it out gives
            // none, and the comparison below can tell the two apart.
            expected.set_optimize_for(google::protobuf::FileOptions::SPEED);
        }
        // Compared in serialised form because messages have no operator==. For the other files the
        // expected text is empty, so any file option at all fails.
        EXPECT_EQ(file->options().SerializeAsString(), expected.SerializeAsString());
    }
}

// Types of other files are written with their dot-led full names (".TramoxBaseEnums.RunType"), so
// a client's compiler never resolves them against a package of its own. The descriptors resolve
// every name alike, so the check reads the files themselves.
TEST(DataFeedSchemaTest, TypesOfOtherFilesAreNamedDotLed) {
    // Finds a schema package followed by a dot and a name, unless a dot, a word character or a
    // quote stands before it. So " TramoxBaseEnums.RunType" is found, ".TramoxBaseEnums.RunType"
    // is not, and the quote exempts import lines such as "TramoxBaseEnums.proto". A package
    // statement does not match either, because a semicolon follows the name.
    const std::regex undotted(R"((^|[^.\w"])Tramox\w+\.\w)");
    // From two slashes to the end of the line. The line break itself is kept, so the code of
    // neighbouring lines does not run together.
    const std::regex comment("//[^\n]*");
    for (const FileRow& row : kFiles) {
        SCOPED_TRACE(row.name);
        // Unlike the other tests, this one needs the schema directory at run time; the descriptors
        // linked into the binary are not enough.
        std::ifstream in(std::string(TestLocation("DATAFEED_SCHEMA")) + "/" + row.name);
        // Without this check a file that cannot be opened would be read as empty text, in which
        // nothing is found, and the test would pass without having looked at anything.
        ASSERT_TRUE(in.good());
        // Stream buffer iterators take each character as it is, including spaces and line breaks,
        // which the >> operator would skip. The patterns rely on both.
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // Comments go first, so that prose may mention a type without its dot. The result needs a
        // variable of its own because `found` keeps iterators into it, and regex_search does not
        // accept a temporary string together with a match object.
        const std::string code = std::regex_replace(text, comment, "");
        std::smatch found;
        // On a failure the message shows the first undotted name, together with the character in
        // front of it; the search stops there, so further ones show up only in the next run.
        EXPECT_FALSE(std::regex_search(code, found, undotted)) << found.str();
    }
}

}  // namespace
