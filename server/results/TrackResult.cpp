/*
 * Keeps the two ends of a stint, each as a lap row and a passing, and works out the time between
 * them. Start comes before End, because End stores the stint time from the start known at that
 * moment. The start time is not always that of the start passing: for a stint that begins with the
 * race it is moved back to the race start.
 */
#include "server/results/TrackResult.h"

#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "server/results/LapRow.h"
#include "server/results/ResultTableInterface.h"

CTrackResult::CTrackResult(CResultRow* row, const CResultTableInterface* table)
    : m_row(row), m_table(table) {}

CTrackResult::~CTrackResult() = default;

void CTrackResult::Start(const CLapRow* lap, const CBasePassing* passing) {
    m_startLap = lap;
    m_startPassing = passing;
}

void CTrackResult::End(const CLapRow* lap, const CBasePassing* passing) {
    m_endLap = lap;
    m_endPassing = passing;
    // A missing passing on either side leaves kNoTime here.
    m_stintTime = ResultTimes::Difference(GetEndTime(), GetStartTime());
}

uint32_t CTrackResult::GetStartLap() const {
    return m_startLap != nullptr ? m_startLap->GetLapNumber() : kNoLap;
}

uint32_t CTrackResult::GetEndLap() const {
    return m_endLap != nullptr ? m_endLap->GetLapNumber() : kNoLap;
}

// For a start passing at 100 s whose lap has 12 s elapsed, the stint starts at 88 s, so the way to
// the first passing counts as time on the track.
int64_t CTrackResult::GetStartTime() const {
    if (m_startPassing == nullptr) {
        return kNoTime;
    }
    const int64_t passingTime = m_startPassing->GetTimeOfDay();
    if (StartsWithTheRace()) {
        // Before the race clock runs the lap has no race time, and the stint starts at its
        // passing like any other.
        const int64_t raceStart =
            ResultTimes::Difference(passingTime, m_startLap->GetElapsedTime());
        if (raceStart != kNoTime) {
            return raceStart;
        }
    }
    return passingTime;
}

int64_t CTrackResult::GetEndTime() const {
    return m_endPassing != nullptr ? m_endPassing->GetTimeOfDay() : kNoTime;
}

uint8_t CTrackResult::GetStartDriver() const {
    return m_startLap != nullptr ? m_startLap->GetDriver() : CBasePassing::kNoDriver;
}

// Lap 0 qualifies in any run. Lap 1 does so only where the first passing already counts as a lap,
// since elsewhere it follows a full lap.
bool CTrackResult::StartsWithTheRace() const {
    if (m_startLap == nullptr) {
        return false;
    }
    const bool countsFirstPassing =
        m_table != nullptr && (m_table->GetRunFlags() & CBaseRun::kFlagFirstPassingIsLap) != 0;
    const uint32_t lap = m_startLap->GetLapNumber();
    return lap == 0 || (lap == 1 && countsFirstPassing);
}
