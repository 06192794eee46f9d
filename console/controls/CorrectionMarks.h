#pragma once

#include <cstdint>

class CBaseCompetitor;

// Which cells of a result row carry the correction image: the value the operator corrected
// (total time, best lap, laps, points) and, for a position correction, the row's first column
// and its position in the class.
class CorrectionMarks {
public:
    // The image of the list's small image list that marks a corrected value.
    static constexpr int kImage = 14;

    enum class Cell { kFirst, kPositionInClass, kPoints, kLaps, kBestTime, kTotalTime, kOther };

    static bool IsMarked(const CBaseCompetitor& competitor, Cell cell);
};
