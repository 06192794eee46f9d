/*
 * Holds the wizard's decisions as functions without state, so the pages and the list only pass
 * values in and show what comes back. Picker fields become a window in microseconds of local time,
 * the same scale on which the date cells read a passing's time. No further zone shift may be
 * applied on either side.
 */
#include "console/exchange/PassingImportPages.h"

#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BasePassing.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// The list's alignments, as the list control numbers them.
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kCentre = 2;

// Indexed by column id, so the rows must keep the order of the Column enum.
constexpr PassingImportPages::ColumnSpec kColumns[PassingImportPages::kColumnCount] = {
    {"#", 25, kLeft},
    {"lgHeader_Date", 80, kLeft},
    {"lgHeader_TimeOfDay", 80, kLeft},
    {"lgHeader_Car_Transponders", 70, kRight},
    {"lgHeader_Quality", 60, kCentre},
    {"lgHeader_Hits", 60, kRight},
    {"lgHeader_Strength", 60, kRight},
};

constexpr int64_t kMicrosPerSecond = 1000000;

}  // namespace

// The values stand in the order back, next, cancel, finishPage, timerMovesOn. The progress page
// refuses every button; only the end of reading, when busy drops, lets the timer move the wizard
// on.
PassingImportPages::Answers PassingImportPages::AnswersOf(Page page, bool busy) {
    switch (page) {
        case kGeneral:
            return {false, true, true, false, false};
        case kProgress:
            return {false, false, false, false, !busy};
        case kSelect:
            return {false, true, true, false, false};
        case kFinish:
        default:
            return {false, true, true, true, false};
    }
}

int PassingImportPages::ProgressPosition(double progress) {
    const double clamped = std::clamp(progress, 0.0, 1.0);
    return static_cast<int>(clamped * kProgressRange);
}

// With a start of 10 May and an end of 8 May, the end becomes 10 May; StartTimeChanged settles the
// same pair at 8 May instead. Both compare dates only.
void PassingImportPages::StartDateChanged(Range& range) {
    if (range.startDate > range.endDate) {
        range.endDate = range.startDate;
    }
}

void PassingImportPages::StartTimeChanged(Range& range) {
    if (range.startDate > range.endDate) {
        range.startDate = range.endDate;
    }
}

int64_t PassingImportPages::WallClockUs(const Date& date, const Time& time) {
    struct tm fields {};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    // timegm takes the fields as UTC and so adds no zone offset: 2 January 1970, 01:30 gives
    // 91,800 seconds, or 91,800,000,000 microseconds.
    return static_cast<int64_t>(timegm(&fields)) * kMicrosPerSecond;
}

std::pair<int64_t, int64_t> PassingImportPages::Window(const Range& range) {
    return {WallClockUs(range.startDate, range.startTime),
            WallClockUs(range.endDate, range.endTime)};
}

std::string PassingImportPages::TimeFormat(bool twelveHourClock) {
    return twelveHourClock ? "hh:mm AP" : "HH:mm";
}

const PassingImportPages::ColumnSpec& PassingImportPages::ColumnOf(int column) {
    // An id out of range gets the nearest column instead of reading past the table.
    return kColumns[std::clamp(column, 0, kColumnCount - 1)];
}

std::string PassingImportPages::CellText(const CBasePassing& passing, int column,
                                         unsigned decimals) {
    char buffer[64] = "";
    const int64_t time = passing.GetTimeOfDay();
    switch (column) {
        case kDate: {
            // A local time already: broken down without a further zone shift.
            int64_t seconds = time / kMicrosPerSecond;
            // Division rounds towards zero, so times before 1970 need a step down: -1 microsecond
            // gives 0 seconds, corrected to -1, which falls on 31/12/1969.
            if (time % kMicrosPerSecond < 0) {
                --seconds;
            }
            return FormatTimeStamp(buffer, sizeof buffer, "%d/%m/%Y", seconds, true);
        }
        case kTimeOfDay:
            // At most four decimals are shown, whatever the console's setting asks for.
            return FormatTimeSpan(buffer, sizeof buffer, time, 0, std::min(decimals, 4u), false);
        case kTransponder:
            return FormatTransponderCode(buffer, sizeof buffer, passing.GetTransponderCode());
        case kHits:
            return std::to_string(passing.GetHits());
        case kStrength:
            return std::to_string(passing.GetStrength());
        default:
            return {};
    }
}

int PassingImportPages::QualityImage(const CBasePassing& passing) {
    return 5 - passing.GetQualityWarning();
}

uint32_t PassingImportPages::TextColor(bool inWindow) {
    return inWindow ? 0x000000 : 0xC0C0C0;
}
