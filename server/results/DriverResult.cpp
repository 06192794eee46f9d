/*
 * Gathers one driver's share of a competitor's result, lap by lap. AddLap appends the lap and then
 * updates best laps, driven time and lap count, each under its own rule bit, so a lap may add to
 * one and not to another. The getters read the kept lap rows at the time of the call, so a row
 * changed later shows through them, and rows have to stay alive as long as they are listed here.
 */
#include "server/results/DriverResult.h"

#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"

CDriverResult::CDriverResult(CResultRow* row, uint8_t driver, bool countFirstLap)
    : m_row(row), m_driver(driver), m_countFirstLap(countFirstLap) {}

CDriverResult::~CDriverResult() = default;

bool CDriverResult::AddLap(const CLapRow* lap, bool first) {
    if (lap == nullptr) {
        return false;
    }
    m_lapList.push_back(lap);
    const int64_t lapTime = lap->GetLapTime();

    // A lap without a lap time cannot be compared, so it is never a best lap; an equal lap
    // leaves both best laps as they are.
    if (lap->HasRule(CLapRow::kRuleBestLap) && lapTime != kNoTime) {
        // A new best pushes the old one down to second. Laps of 90, 88 and 89 seconds give the
        // best laps 90, 88, 88 and the second best none, 90, 89.
        if (m_bestLap == nullptr || lapTime < m_bestLap->GetLapTime()) {
            m_secondBestLap = m_bestLap;
            m_bestLap = lap;
        } else if (lapTime != m_bestLap->GetLapTime() &&
                   (m_secondBestLap == nullptr || lapTime < m_secondBestLap->GetLapTime())) {
            m_secondBestLap = lap;
        }
    }

    if (lap->HasRule(CLapRow::kRuleElapsed)) {
        // A lap without a lap time adds its elapsed time instead. A sum that yields no time leaves
        // the total as it was.
        const int64_t driven = lapTime != kNoTime ? lapTime : lap->GetElapsedTime();
        const int64_t total = ResultTimes::Sum(m_totalTime, driven);
        if (total != kNoTime) {
            m_totalTime = total;
        }
    }

    if (lap->HasRule(CLapRow::kRuleCounts) && (!first || m_countFirstLap) && lapTime != kNoTime &&
        !lap->IsPitPassing()) {
        ++m_laps;
    }
    return lap->IsPitPassing();
}

uint32_t CDriverResult::GetBestLapNumber() const {
    return m_bestLap != nullptr ? m_bestLap->GetLapNumber() : 0;
}

int64_t CDriverResult::GetBestLapTime() const {
    return m_bestLap != nullptr ? m_bestLap->GetLapTime() : kNoTime;
}

double CDriverResult::GetBestSpeed() const {
    return m_bestLap != nullptr ? m_bestLap->GetSpeed() : 0.0;
}

int64_t CDriverResult::GetBestLapTimeOfDay() const {
    return m_bestLap != nullptr ? m_bestLap->GetPassingTime() : kNoTime;
}

uint32_t CDriverResult::GetSecondBestLapNumber() const {
    return m_secondBestLap != nullptr ? m_secondBestLap->GetLapNumber() : 0;
}

int64_t CDriverResult::GetSecondBestLapTime() const {
    return m_secondBestLap != nullptr ? m_secondBestLap->GetLapTime() : kNoTime;
}

double CDriverResult::GetSecondBestSpeed() const {
    return m_secondBestLap != nullptr ? m_secondBestLap->GetSpeed() : 0.0;
}

int64_t CDriverResult::GetSecondBestLapTimeOfDay() const {
    return m_secondBestLap != nullptr ? m_secondBestLap->GetPassingTime() : kNoTime;
}

int64_t CDriverResult::GetTotalTime() const {
    return m_totalTime != 0 ? m_totalTime : kNoTime;
}

const CBaseCompetitor* CDriverResult::GetCompetitor() const {
    return m_row != nullptr ? m_row->GetCompetitor() : nullptr;
}
