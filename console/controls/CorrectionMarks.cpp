/*
 * Decides whether a result cell is marked by comparing the competitor's matching correction value
 * with zero, so a zero correction counts as none; the first column and the class position share
 * one value.
 */
#include "console/controls/CorrectionMarks.h"

#include "core/model/BaseCompetitor.h"

bool CorrectionMarks::IsMarked(const CBaseCompetitor& competitor, Cell cell) {
    switch (cell) {
        case Cell::kFirst:
        case Cell::kPositionInClass:
            return competitor.GetCorrectionPosition() != 0;
        case Cell::kPoints:
            return competitor.GetCorrectionPoints() != 0.0;
        case Cell::kLaps:
            return competitor.GetCorrectionLaps() != 0;
        case Cell::kBestTime:
            return competitor.GetCorrectionBestLapTime() != 0;
        case Cell::kTotalTime:
            return competitor.GetCorrectionTotalTime() != 0;
        case Cell::kOther:
            break;
    }
    return false;
}
