/*
 * Holds the arithmetic and the wording of result corrections as functions without state. The Load
 * functions split a result into its value with and without the stored correction, and the Save
 * functions turn an edited value back into a difference from the uncorrected one. Stored time
 * corrections pass through TimeCorrection before they enter a sum, and the saturating helpers keep
 * time results off the value reserved for "no correction". The Format functions write the same
 * corrections as signed text and share one label for "none".
 */
#include "console/events/PenaltyRules.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr unsigned kTimeDecimals = 3;
constexpr double kPointsEpsilon = 0.0001;

std::string NoCorrection() {
    return CLanguages::CurrentText("lgLabel_NoCorrection");
}

// The magnitude of a time as a time-span text; the magnitude of the smallest 64-bit value does
// not fit, so it is taken one step inside.
std::string SpanText(int64_t value) {
    const int64_t magnitude =
        value < 0 ? (value == std::numeric_limits<int64_t>::min() ? INT64_MAX - 1 : -value) : value;
    char buffer[32] = {};
    FormatTimeSpan(buffer, sizeof buffer, magnitude, 0, kTimeDecimals, false);
    return buffer;
}

std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Points with a sign: "%g" when the magnitude has a fraction above the threshold, else whole.
std::string SignedPoints(double value, double fractionAbove) {
    const double magnitude = std::fabs(value);
    const bool fraction = std::fmod(magnitude, 1.0) > fractionAbove;
    // Zero would get a minus sign here, so both callers sort it out first. The threshold decides
    // how small a fraction still shows: 2.00005 reads "+2.00005" in a list cell (threshold 0) but
    // "(+2)" in the difference label (threshold 0.0001).
    return std::string(value > 0 ? "+" : "-") + Printf(fraction ? "%g" : "%0.0lf", magnitude);
}

std::string Digits(const std::string& number) {
    std::string digits;
    for (const char c : number) {
        // Leading zeros are dropped so that the length of the result reflects the size of the
        // number: "007" gives "7" and "A10" gives "10", while "0" gives an empty text, the same as
        // no digits at all.
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
            digits.push_back(c);
        }
    }
    return digits;
}

int64_t SaturatedSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed. The clamp afterwards still matters: a sum of exactly INT64_MAX fits,
    // but would read back as "no correction".
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? PenaltyRules::kLargestTimeCorrection : PenaltyRules::kSmallestTimeCorrection;
    }
    return std::clamp(sum, PenaltyRules::kSmallestTimeCorrection,
                      PenaltyRules::kLargestTimeCorrection);
}

int64_t SaturatedDifference(int64_t a, int64_t b) {
    int64_t difference = 0;
    // A difference overflows only when the signs differ, so a negative b means the result was too
    // large.
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? PenaltyRules::kLargestTimeCorrection : PenaltyRules::kSmallestTimeCorrection;
    }
    return std::clamp(difference, PenaltyRules::kSmallestTimeCorrection,
                      PenaltyRules::kLargestTimeCorrection);
}

}  // namespace

int64_t PenaltyRules::TimeCorrection(int64_t stored) {
    return stored == kNoTime ? 0 : stored;
}

bool PenaltyRules::HasCorrections(const CBaseCompetitor& competitor) {
    return TimeCorrection(competitor.GetCorrectionTotalTime()) != 0 ||
           TimeCorrection(competitor.GetCorrectionBestLapTime()) != 0 ||
           competitor.GetCorrectionLaps() != 0 || competitor.GetCorrectionPoints() != 0.0 ||
           competitor.GetCorrectionPosition() != 0;
}

std::string PenaltyRules::FormatTimeCell(int64_t correction) {
    const int64_t value = TimeCorrection(correction);
    if (value == 0) {
        return NoCorrection();
    }
    return (value > 0 ? "+" : "-") + SpanText(value);
}

std::string PenaltyRules::FormatLapsCell(int laps) {
    if (laps == 0) {
        return NoCorrection();
    }
    // Widened before negating, because the magnitude of the smallest int does not fit an int.
    return laps > 0 ? "+" + std::to_string(laps)
                    : "-" + std::to_string(-static_cast<int64_t>(laps));
}

std::string PenaltyRules::FormatPositionCell(int position) {
    if (position == 0) {
        return NoCorrection();
    }
    const int64_t value = position;
    return value > 0 ? "+" + std::to_string(value) : std::to_string(-value);
}

std::string PenaltyRules::FormatPointsCell(double points) {
    // Written as a negated test so that a NaN, which fails both comparisons, also reads as no
    // correction.
    if (!(points > kPointsEpsilon || points < -kPointsEpsilon)) {
        return NoCorrection();
    }
    return SignedPoints(points, 0.0);
}

std::string PenaltyRules::FormatTimeDifference(int64_t difference) {
    // FormatTimeCell knows both "none" values too, but its label would end up inside the
    // parentheses.
    if (difference == 0 || difference == kNoTime) {
        return NoCorrection();
    }
    return "(" + FormatTimeCell(difference) + ")";
}

std::string PenaltyRules::FormatLapsDifference(int64_t difference) {
    if (difference == 0) {
        return NoCorrection();
    }
    return std::string("(") + (difference > 0 ? "+" : "-") +
           std::to_string(difference > 0 ? difference : -difference) + ")";
}

std::string PenaltyRules::FormatPointsDifference(double difference) {
    if (!(difference > kPointsEpsilon || difference < -kPointsEpsilon)) {
        return NoCorrection();
    }
    return "(" + SignedPoints(difference, kPointsEpsilon) + ")";
}

bool PenaltyRules::DigitsBefore(const std::string& a, const std::string& b) {
    const std::string da = Digits(a);
    const std::string db = Digits(b);
    // Without leading zeros the longer text is the larger number, and texts of equal length
    // compare digit by digit. "A9" therefore sorts before "10", and no integer conversion limits
    // the length.
    if (da.size() != db.size()) {
        return da.size() < db.size();
    }
    return da < db;
}

std::vector<PenaltyRules::MenuEntry> PenaltyRules::AddMenuOrder(std::vector<MenuEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const MenuEntry& a, const MenuEntry& b) {
        if (DigitsBefore(a.number, b.number)) {
            return true;
        }
        if (DigitsBefore(b.number, a.number)) {
            return false;
        }
        return a.id < b.id;
    });
    return entries;
}

PenaltyRules::TimeField PenaltyRules::LoadTime(int64_t viewValue, int64_t storedCorrection) {
    TimeField field;
    if (viewValue == kNoTime) {
        return field;
    }
    field.enabled = true;
    field.corrected = viewValue;
    // The view value already contains the correction: 65000000 with 5000000 stored gives a current
    // value of 60000000.
    field.current = SaturatedDifference(viewValue, TimeCorrection(storedCorrection));
    return field;
}

int64_t PenaltyRules::SaveTime(const TimeField& field, int64_t corrected,
                               int64_t storedCorrection) {
    if (!field.enabled) {
        return storedCorrection;
    }
    // Saving the loaded value unchanged gives the stored correction back; 62000000 typed against a
    // current 60000000 stores 2000000.
    return SaturatedDifference(corrected, field.current);
}

PenaltyRules::LapsField PenaltyRules::LoadLaps(int viewLaps, int16_t storedCorrection) {
    LapsField field;
    field.corrected = viewLaps == kNoLaps ? 0 : viewLaps;
    // 12 laps in the view with a correction of -2 means 14 were counted.
    field.current = field.corrected - storedCorrection;
    return field;
}

int16_t PenaltyRules::SaveLaps(int64_t current, int64_t corrected) {
    const int64_t difference = corrected - current;
    return static_cast<int16_t>(std::clamp<int64_t>(difference, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

PenaltyRules::PointsField PenaltyRules::LoadPoints(double points, double storedCorrection) {
    PointsField field;
    field.corrected = storedCorrection + points;
    // The current value is derived after this replacement, so an untouched save still returns the
    // stored correction: points 5 and correction -6 add up to -1, shown as 0, with current 6 and a
    // saved difference of -6.
    if (field.corrected == -1.0) {
        field.corrected = 0.0;
    }
    field.current = field.corrected - storedCorrection;
    return field;
}

std::string PenaltyRules::FormatPoints(double points) {
    return Printf(std::fmod(std::fabs(points), 1.0) > kPointsEpsilon ? "%g" : "%0.0lf", points);
}

bool PenaltyRules::PositionCorrectable(uint32_t runStatus) {
    // 0x4 alone passes; 0x6 is still timing and 0 has not run.
    return (runStatus & 0x2U) == 0 && (runStatus & 0x4U) != 0;
}

int64_t PenaltyRules::AddTimePenalty(int64_t stored, int64_t penalty) {
    return SaturatedSum(TimeCorrection(stored), penalty);
}
