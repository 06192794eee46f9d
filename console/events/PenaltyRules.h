#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseCompetitor;

// The rules of result corrections, apart from their windows: which competitors carry corrections,
// how a correction reads in the penalties list and beside the corrected values, the order of the
// add menu, what the correction dialog shows for a result and which difference it stores, and the
// total-time penalty of several competitors. Time corrections are microseconds; 0 and the largest
// 64-bit value both mean "no correction".
class PenaltyRules {
public:
    static constexpr int64_t kNoTime = INT64_MAX;
    static constexpr int kNoLaps = 0xFFFF;
    // The largest and smallest time correction stored: one step inside the 64-bit range, so a
    // correction is never read back as "no correction" and its magnitude is always a valid value.
    static constexpr int64_t kLargestTimeCorrection = INT64_MAX - 1;
    static constexpr int64_t kSmallestTimeCorrection = -(INT64_MAX - 1);

    // A stored time correction as a value to calculate with: "no correction" counts as 0.
    static int64_t TimeCorrection(int64_t stored);
    static bool HasCorrections(const CBaseCompetitor& competitor);

    // Cells of the penalties list; every cell that is no number reads "No Correction".
    static std::string FormatTimeCell(int64_t correction);
    static std::string FormatLapsCell(int laps);
    static std::string FormatPositionCell(int position);
    static std::string FormatPointsCell(double points);
    // The difference labels of the correction dialog: the cell text in parentheses.
    static std::string FormatTimeDifference(int64_t difference);
    static std::string FormatLapsDifference(int64_t difference);
    static std::string FormatPointsDifference(double difference);

    // The add menu's order: by the number the digits of a competitor's number form, read in
    // order ("A3" is 3, "12a" is 12, no digits 0), of any length; equal numbers by record id.
    struct MenuEntry {
        uint32_t id = 0;
        std::string number;
    };
    static std::vector<MenuEntry> AddMenuOrder(std::vector<MenuEntry> entries);
    // Whether the digits of a sort before those of b (the order above without the tie).
    static bool DigitsBefore(const std::string& a, const std::string& b);

    // A time result of the correction dialog: current = view value - correction, corrected = the
    // view value. A view value of "no time" cannot be corrected: the field is disabled and keeps
    // its stored correction. A current value below 0 stays negative.
    struct TimeField {
        bool enabled = false;
        int64_t current = 0;
        int64_t corrected = 0;
    };
    static TimeField LoadTime(int64_t viewValue, int64_t storedCorrection);
    // The correction stored for a time field: corrected - current, saturated within the stored
    // range; a disabled field keeps what was stored.
    static int64_t SaveTime(const TimeField& field, int64_t corrected, int64_t storedCorrection);

    struct LapsField {
        int current = 0;
        int corrected = 0;
    };
    // The view's lap count ("none" counts as 0) less the laps correction.
    static LapsField LoadLaps(int viewLaps, int16_t storedCorrection);
    // corrected - current, saturated to the 16-bit field.
    static int16_t SaveLaps(int64_t current, int64_t corrected);

    struct PointsField {
        double current = 0;
        double corrected = 0;
    };
    // Corrected = correction + points (a sum of exactly -1 counts as 0), current = corrected -
    // correction.
    static PointsField LoadPoints(double points, double storedCorrection);
    // Points as the dialog's edits show them: "%g" with a fraction, else whole.
    static std::string FormatPoints(double points);

    // The position can be corrected only in a stopped run: not timing (0x2) and has run (0x4).
    static bool PositionCorrectable(uint32_t runStatus);

    // A total-time penalty added to a stored total-time correction: "no correction" counts as 0
    // and the sum saturates within the stored range.
    static int64_t AddTimePenalty(int64_t stored, int64_t penalty);
};
