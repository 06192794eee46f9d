#pragma once

#include <cstdint>
#include <string>

class CRMLapViewRow;

// Which passings the short-lap question offers, and its texts. A lap shorter than the run's
// minimum lap time is marked invalid by the server; the operator is asked whether to delete it.
// Without widgets.
class ShortLapRule {
public:
    // The run's minimum lap time when it has none.
    static constexpr int64_t kNoMinimum = INT64_MAX;
    // The flag state of a lap run under the red flag (row flag bits 16-18).
    static constexpr uint32_t kRedFlag = 4;

    // True for a passing the server marked invalid whose lap (of more than 0) is strictly
    // shorter than a set minimum, when it is not deleted, not of a competitor hidden from the
    // result, and not run under the red flag. A queued row that stops qualifying (validated or
    // deleted elsewhere) is not asked about any more.
    static bool Qualifies(const CRMLapViewRow& row, int64_t minimumLapTime);

    // "Passing of [number] name is below the minimum lap time."
    static std::string Question(const CRMLapViewRow& row);
    // The lap time and how far it falls short, with the question whether to delete it; the
    // times in the short form with these decimals.
    static std::string LapTimeText(const CRMLapViewRow& row, int64_t minimumLapTime, int decimals);
};
