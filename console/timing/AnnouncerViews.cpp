/*
 * Builds the description of what an announcer window asks the server for and how it is laid out.
 * ForRun chooses by template and run type, ForMerge only by whether there is a template. Both
 * return a View by value, and an empty name in it means nothing to show. Parameters fills in the
 * request that goes with such a view.
 */
#include "console/timing/AnnouncerViews.h"

#include "core/foundation/Parameters.h"

namespace {

constexpr const char* kPrefix = "announcers";
// The one run type that gets the race columns; every other value gets the best-time layout.
constexpr uint8_t kRaceRun = 2;

std::string SectionKey(int number) {
    return "lgHeader_Sec_" + std::to_string(number);
}

}  // namespace

// Template 0 and unknown numbers fall to the default case and return the View with its name still
// empty.
AnnouncerViews::View AnnouncerViews::ForRun(uint8_t templateNumber, uint8_t runType,
                                            int windowIndex,
                                            const std::vector<int>& sectionNumbers) {
    View view;
    const std::string index = std::to_string(windowIndex);
    switch (templateNumber) {
        case kResults: {
            view.name = "lgView_Results";
            view.sortKey = "lgHeader_Pos";
            const bool race = runType == kRaceRun;
            view.columns = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"};
            if (race) {
                view.columns.insert(view.columns.end(), {"lgHeader_Laps", "lgHeader_TotalTm",
                                                         "lgHeader_Diff", "lgHeader_Gap"});
            } else {
                view.columns.insert(view.columns.end(), {"lgHeader_BestTm", "lgHeader_Diff"});
            }
            // One column per section in the order given, so {1, 2} adds "lgHeader_Sec_1" and
            // "lgHeader_Sec_2" ahead of the last time.
            for (const int number : sectionNumbers) {
                view.columns.push_back(SectionKey(number));
            }
            view.columns.push_back("lgHeader_LastTm");
            if (!race) {
                view.columns.push_back("lgHeader_InLap");
            }
            // The index gives each window its own column choice, separately for races: window 0 in
            // a race uses "announcers_race_columns0". The other views have no index, so all
            // windows share one choice for them.
            view.columnSetName =
                std::string(kPrefix) + (race ? "_race_columns" : "_qualify_columns") + index;
            break;
        }
        case kAtTheLine:
            view.name = "lgView_AtTheLine";
            view.sortKey = "lgHeader_TimeOfDay";
            view.ascending = false;
            view.atTheLine = true;
            view.columns = {"lgHeader_No", "lgHeader_Name", "lgHeader_Laps", "lgHeader_LastTm",
                            "lgHeader_PreviousGap"};
            // Spelled so in the profiles consoles already keep.
            view.columnSetName = std::string(kPrefix) + "_atheline_columns";
            break;
        case kAnnouncements:
            view.name = "lgView_RaceControlMessages";
            view.sortKey = "lgHeader_Time";
            view.columns = {"lgHeader_Text"};
            view.columnSetName = std::string(kPrefix) + "_announcements_columns";
            break;
        default:
            break;
    }
    return view;
}

AnnouncerViews::View AnnouncerViews::ForMerge(uint8_t templateNumber) {
    View view;
    if (templateNumber == kNone) {
        return view;
    }
    view.name = "lgView_MergeResults";
    view.sortKey = "lgHeader_Pos";
    view.columns = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name"};
    view.columnSetName = std::string(kPrefix) + "_merge_columns";
    return view;
}

void AnnouncerViews::Parameters(uint32_t recordId, CParameters& parameters) {
    parameters.SetUInt("UniqueID", recordId);
    parameters.SetInt("SectionDecimals", 1);
    parameters.SetInt("SpeedDecimals", 0);
}

// Codes not listed, zero and negative ones included, take the default colour.
COLORREF AnnouncerViews::TextColorOfCode(int32_t code) {
    switch (code) {
        case 3:
            return 0x00FF00;
        case 4:
            return 0xFF00FF;
        case 5:
        case 13:
        case 16:
            return 0xFFFFFF;
        case 11:
        case 18:
            return 0x0000FF;
        default:
            return 0x0FE7FF;
    }
}
