/*
 * Turns one row of run information into the texts, flag picture and bar colour of the board. Read
 * copies the cells into a Values object, and the other functions work from that copy without
 * touching the view again. Missing data travels as sentinel values, which the text functions turn
 * into empty strings so that the board can leave the line out. The title, the clock and the
 * announcement come from their own arguments instead.
 */
#include "console/controls/ResultInfoText.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseAnnouncementContainer.h"
#include "core/model/ConversionHelper.h"

namespace {

// The flag of the board's announcements.
constexpr uint8_t kShownOnBoard = 0x2;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

ResultInfoText::Values ResultInfoText::Values::Read(const CVxView& view, const CVxViewRow& row) {
    Values values;
    // The lookup gives null for a column the view lacks; each test below then leaves the default
    // in place.
    auto cell = [&](const char* key) { return view.GetCellByColumnName(&row, key); };
    if (const CVxViewCell* c = cell("lgHeader_ElapsedTime")) {
        values.elapsedUs = c->GetInt64();
    }
    if (const CVxViewCell* c = cell("lgHeader_TrackTemperature")) {
        values.trackTemperature = c->GetDouble();
    }
    if (const CVxViewCell* c = cell("lgHeader_TimeToGo")) {
        values.timeToGoUs = c->GetInt64();
    }
    if (const CVxViewCell* c = cell("lgHeader_LapsToGo")) {
        values.lapsToGo = c->GetInteger();
    }
    if (const CVxViewCell* c = cell("lgHeader_Flag")) {
        values.flag = c->GetDWord();
    }
    if (const CVxViewCell* c = cell("lgHeader_FlagSpecial")) {
        values.flagSpecial = c->GetDWord();
    }
    if (const CVxViewCell* c = cell("lgHeader_Best_Laptime")) {
        values.bestLapUs = c->GetInt64();
        // The view's own text is kept beside the number: the number tells whether there is a best
        // lap, the text is what BestLap shows.
        values.bestLapText = c->GetText();
    }
    if (const CVxViewCell* c = cell("lgHeader_BestLapBy")) {
        values.bestLapBy = c->GetText();
    }
    if (const CVxViewCell* c = cell("lgHeader_NotQualifiedDescription")) {
        values.notQualified = c->GetText();
    }
    return values;
}

std::string ResultInfoText::Clock(int64_t nowUs) {
    char buffer[32];
    FormatTimeSpan(buffer, sizeof buffer, nowUs, 0, 0, false);
    return buffer;
}

std::string ResultInfoText::Title(const std::string& eventName, const std::string& name) {
    return eventName + " - " + name;
}

std::string ResultInfoText::ShortTime(int64_t timeUs) {
    // The sentinel is the largest 64-bit value and has to be caught before formatting, or it would
    // come out as an enormous time.
    if (timeUs == kNoTime) {
        return std::string();
    }
    char buffer[255];
    FormatTimeSpan(buffer, sizeof buffer, timeUs, 1, 0, false);
    return buffer;
}

std::string ResultInfoText::Elapsed(const Values& values) {
    if (values.elapsedUs == kNoTime) {
        return std::string();
    }
    return Text("lgLabel_Elapsed") + ":  " + ShortTime(values.elapsedUs);
}

std::string ResultInfoText::Temperature(const Values& values, const CConversionHelper& units) {
    // An exact comparison works here, because 255.0 has an exact binary form and the default is
    // the same constant.
    if (values.trackTemperature == kNoTemperature) {
        return std::string();
    }
    char buffer[32];
    units.FormatTemperature(buffer, sizeof buffer, values.trackTemperature, true);
    return Text("lgLabel_TrackTemperature") + ":  " + buffer;
}

std::string ResultInfoText::ToGo(const Values& values) {
    // ShortTime returns an empty text for the sentinel, which Remaining takes as "no time", so a
    // run limited by laps alone needs no case of its own.
    const std::string remaining = Remaining(values, ShortTime(values.timeToGoUs), false);
    return remaining.empty() ? std::string() : Text("lgLabel_ToGo") + ":  " + remaining;
}

std::string ResultInfoText::Remaining(const Values& values, const std::string& time,
                                      bool lowerCaseLapWord) {
    std::string remaining = time;
    // 0 laps is a real value and is shown, with the plural word; only a negative count means none.
    // With time "12:34" and 5 laps the result is "12:34", the word for "or", then "5" and the word
    // for laps. With no time and 1 lap it is "1" and the singular to-go text.
    if (values.lapsToGo >= 0) {
        const std::string count = std::to_string(values.lapsToGo);
        const bool one = values.lapsToGo == 1;
        if (time.empty()) {
            remaining = count + " " + Text(one ? "lgLabel_LapToGo" : "lgLabel_LapsToGo");
        } else {
            std::string lapWord = Text(one ? "lgLabel_Lap" : "lgLabel_Laps");
            if (lowerCaseLapWord) {
                MakeLower(lapWord);
            }
            remaining = time + " " + Text("lgLabel_Or") + " " + count + " " + lapWord;
        }
    }
    // The finished text replaces an existing text only: a finished run with neither time nor laps
    // still gives an empty result.
    if (!remaining.empty() && values.flagSpecial == kSpecialFinished) {
        remaining = Text("lgLabel_Finished");
    }
    return remaining;
}

std::string ResultInfoText::BestLap(const Values& values) {
    if (values.bestLapUs == kNoTime) {
        return std::string();
    }
    return Text("lgHeader_BestTm") + ": " + values.bestLapText + " " + Text("lgLabel_by") + " " +
           values.bestLapBy;
}

int ResultInfoText::FlagImage(const Values& values, bool running) {
    // Tested before the running state, so the finish picture stays once the run has stopped.
    if (values.flagSpecial == kSpecialFinished) {
        return kFinishImage;
    }
    if (values.flagSpecial == kSpecialNone || !running) {
        return -1;
    }
    switch (values.flag) {
        case 0:
            return 0;
        case 1:
            return 1;
        // Flags 2 and 3 share a picture, which is why flag 4 maps to picture 3 and not 4; 4 is the
        // finish picture.
        case 2:
        case 3:
            return 2;
        case 4:
            return 3;
        default:
            return -1;
    }
}

COLORREF ResultInfoText::FlagBarColor(const Values& values, bool running) {
    // Unlike FlagImage, a finished run has no display of its own here and falls to black with the
    // stopped ones.
    if (!running || values.flagSpecial == kSpecialFinished || values.flagSpecial == kSpecialNone) {
        return RGB(0, 0, 0);
    }
    switch (values.flag) {
        case 0:
            return RGB(128, 39, 197);
        case 1:
            return RGB(84, 177, 39);
        case 2:
        case 3:
            return RGB(255, 231, 15);
        case 4:
            return RGB(222, 50, 50);
        default:
            return RGB(0, 0, 0);
    }
}

std::string ResultInfoText::LatestAnnouncement(CBaseAnnouncementContainer* announcements) {
    std::string text;
    if (announcements == nullptr) {
        return text;
    }
    // The container holds the position of this walk, so nothing else may step through it
    // meanwhile. The loop runs to the end because each match replaces the one before.
    for (CBaseAnnouncement* announcement = announcements->GetFirst(); announcement != nullptr;
         announcement = announcements->GetNext()) {
        // Tests one bit, so other bits may be set as well: type 3 matches, type 1 does not.
        if ((announcement->GetType() & kShownOnBoard) != 0) {
            text = announcement->GetText();
        }
    }
    return text;
}
