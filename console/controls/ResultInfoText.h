#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <limits>
#include <string>

class CBaseAnnouncementContainer;
class CConversionHelper;
class CVxView;
class CVxViewRow;

// The texts of the amber information board, composed from the first row of a run's
// "lgView_RunInfo" view and the run's announcements. Widget-free; the board's item draws them.
class ResultInfoText {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr double kNoTemperature = 255.0;
    // Index of the finish picture among the board's five flag pictures.
    static constexpr int kFinishImage = 4;
    // The special flag of a finished run and of a run whose flag bar stays dark.
    static constexpr uint32_t kSpecialFinished = 2;
    static constexpr uint32_t kSpecialNone = 3;

    // The cells of the run information row the board reads.
    struct Values {
        int64_t elapsedUs = kNoTime;
        double trackTemperature = kNoTemperature;
        int64_t timeToGoUs = kNoTime;
        int32_t lapsToGo = -1;  // below 0: none
        uint32_t flag = 0;
        uint32_t flagSpecial = 0;
        int64_t bestLapUs = kNoTime;
        std::string bestLapText;
        std::string bestLapBy;
        std::string notQualified;

        // The row's cells by column key; a column the view lacks keeps its default.
        static Values Read(const CVxView& view, const CVxViewRow& row);
    };

    // The time of day as hours, minutes and seconds.
    static std::string Clock(int64_t nowUs);
    // "<event> - <run or merge>".
    static std::string Title(const std::string& eventName, const std::string& name);
    // "Elapsed:  12:34"; empty without a time.
    static std::string Elapsed(const Values& values);
    // "Track temperature:  23.5 °C"; empty for the temperature that means none.
    static std::string Temperature(const Values& values, const CConversionHelper& units);
    // What remains: time, laps or both joined by "or"; "Finished" once the run is; prefixed by
    // "To go:  ". Empty when nothing remains to be shown.
    static std::string ToGo(const Values& values);
    // What remains without the prefix: the time as given (empty for none), the laps, or both
    // joined by "or" (the lap word in lower case when asked); "Finished" once the finish flag
    // is out. Empty when nothing remains.
    static std::string Remaining(const Values& values, const std::string& time,
                                 bool lowerCaseLapWord);
    // "Best Tm: 1:02.345 by <name>"; empty without a best lap.
    static std::string BestLap(const Values& values);
    // The picture of the flag (0 green ... 3 red, 4 the finish), or -1 for none. Only a running
    // run shows its flag; the finish shows also after the run.
    static int FlagImage(const Values& values, bool running);
    // The colour of the compact board's flag bar: the flag's colour while the run runs, else black.
    static COLORREF FlagBarColor(const Values& values, bool running);
    // The text of the last announcement, in the container's order, that the board is to show;
    // empty when there is none.
    static std::string LatestAnnouncement(CBaseAnnouncementContainer* announcements);

private:
    // A time without decimals and, when they are 0, without the hours; empty for none.
    static std::string ShortTime(int64_t timeUs);
};
