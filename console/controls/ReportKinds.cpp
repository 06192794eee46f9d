/*
 * Maps a report number to the fixed description of what it opens, and turns that description into
 * the parameters of one opening. A caller first gets the entry from Find, then passes it to Make
 * and asks it for the column set name. The entries are shared and constant; the one state that
 * changes is the last "Random" value, kept in each ReportParameters object.
 */
#include "console/controls/ReportKinds.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"

#include <algorithm>

namespace {

const std::vector<ReportKind>& Kinds() {
    // Built on the first call and kept until the program ends, so the references Find hands out
    // stay valid.
    static const std::vector<ReportKind> kinds = {
        {ReportKind::kLeaders,
         "lgView_LeaderInfo",
         {"lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_FromLap",
          "lgHeader_From_Elapsed_Tm", "lgHeader_ToLap", "lgHeader_To_Elapsed_Tm",
          "lgHeader_End_TOD", "lgHeader_TotalLaps", "lgHeader_TotalTm"},
         "",
         "Leaders.pmt",
         "leader_columns",
         "lgLabel_Leaders"},
        {ReportKind::kPitStops,
         "lgView_PitInfo",
         {"lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_TimeOfDay",
          "lgHeader_LeadLap", "lgHeader_Lap", "lgHeader_PitTime"},
         "lgHeader_No",
         "PitStops.pmt",
         "pit_columns",
         "lgLabel_Pit_Stops"},
        {ReportKind::kFlags,
         "lgView_FlagInfo",
         {"lgHeader_Flag", "lgHeader_Begin", "lgHeader_End", "lgHeader_TotalTm", "lgHeader_LeadLap",
          "lgHeader_TotalLaps"},
         "lgHeader_Begin",
         "Flags.pmt",
         "flag_columns",
         "lgLabel_Flags"},
        {ReportKind::kResultsOfLap,
         "lgView_ResultsOfLap",
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_Laps",
          "lgHeader_TotalTm", "lgHeader_Diff", "lgHeader_Gap", "lgHeader_LastTm"},
         "",
         "HourlyResults.pmt",
         "result_of_lap_columns",
         ""},
        {ReportKind::kSectionResults,
         "lgView_Results",
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class"},
         "",
         "SectionResults.pmt",
         "section_result",
         ""},
        {ReportKind::kDriverResults,
         "lgView_DriverResults",
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_BestTm",
          "lgHeader_Laps", "lgHeader_TotalTm"},
         "",
         "QualifyReducedEx.pmt",
         "driver_results_columns",
         "lgLabel_Driver_Report"},
        {ReportKind::kStintTimes,
         "lgView_TrackResult",
         {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Class", "lgHeader_StartLap",
          "lgHeader_StartTime", "lgHeader_EndLap", "lgHeader_EndTime", "lgHeader_StintTime"},
         "",
         "StintTimes.pmt",
         "stint_results_columns",
         "lgLabel_Stint_Times_Report"},
        {ReportKind::kRunInfo,
         "lgView_RunInfo",
         {"lgHeader_GreenTime", "lgHeader_YellowTime", "lgHeader_RedTime", "lgHeader_GreenLaps",
          "lgHeader_YellowLaps", "lgHeader_YellowCount", "lgHeader_AvgSpeed", "lgHeader_Leader",
          "lgHeader_LeadChangeCount", "lgHeader_Laps"},
         "",
         "",
         "runinfo_columns_",
         ""},
    };
    return kinds;
}

// The template and the column set name are null, not empty: null tells the caller to keep what the
// previous report set.
const ReportKind kPlainResults{0, "lgView_Results", {}, "", nullptr, nullptr, ""};

}  // namespace

const ReportKind& ReportKind::Find(int32_t kind) {
    const auto& kinds = Kinds();
    // Searches by the number stored in the entry, so the order of the table does not matter.
    const auto it = std::find_if(kinds.begin(), kinds.end(),
                                 [kind](const ReportKind& entry) { return entry.kind == kind; });
    return it == kinds.end() ? kPlainResults : *it;
}

std::string ReportKind::ColumnSetName(const std::string& hostClassName) const {
    if (columnSetName == nullptr) {
        return std::string();
    }
    // The table's text ends in an underscore that separates the host's name: a host called "Main"
    // gives "runinfo_columns_Main".
    if (kind == kRunInfo) {
        return columnSetName + hostClassName;
    }
    return columnSetName;
}

bool ReportParameters::Make(uint32_t runId, const ReportKind& kind, const std::string& classFilter,
                            int32_t lap, CParameters& parameters) {
    // Clears first, since a "ClassFilter", "Report" or "LeadLap" left from an earlier opening
    // would otherwise stay in the set.
    parameters.RemoveAll();
    parameters.SetUInt("UniqueID", runId);
    // With a last value of 1000, a clock at 1000 gives 1001 and a clock at 5000 gives 5000. The
    // value keeps rising even if the clock is set back, and it is used up also when the call then
    // returns false.
    m_lastRandom = std::max(GetCurrentTimeUs(), m_lastRandom + 1);
    parameters.SetInt64("Random", m_lastRandom);
    if (!classFilter.empty()) {
        parameters.SetString("ClassFilter", classFilter);
    }
    if (kind.titleKey[0] != '\0') {
        parameters.SetString("Report", CLanguages::CurrentText(kind.titleKey));
    }
    if (kind.kind == ReportKind::kResultsOfLap) {
        if (lap < 1) {
            return false;
        }
        parameters.SetInt("LeadLap", lap);
    }
    return true;
}
