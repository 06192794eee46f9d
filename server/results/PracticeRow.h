#pragma once

#include <cstdint>
#include <limits>
#include <string>

class CPracticeTransponderInfo;

// One transponder's practice: its laps since its first passing, the best and previous best lap,
// the last three laps, the lap count, the total of the counted laps and the time of its last
// passing. The minimum lap time and the time-out are the table's when the row was made, so that
// a change of the settings leaves running rows as they were.
class CPracticeRow {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    // The information record is the table's and outlives the row.
    CPracticeRow(uint32_t transponder, CPracticeTransponderInfo* info, int64_t timeoutUs,
                 int64_t minimumLapTimeUs);
    virtual ~CPracticeRow();
    CPracticeRow(const CPracticeRow&) = delete;
    CPracticeRow& operator=(const CPracticeRow&) = delete;

    // A passing of the transponder at the time of day. The first one only starts the lap; a
    // later one at least the minimum lap time after the previous one counts a lap. A sooner one
    // counts nothing but starts the lap again from itself.
    void AddPassing(int64_t timeUs);
    // Silent for strictly longer than the row's time-out.
    bool IsExpired(int64_t nowUs) const;
    // The nickname of the owner when there is one, else the transponder code.
    std::string GetDisplayName() const;

    uint32_t GetTransponder() const { return m_transponder; }
    CPracticeTransponderInfo* GetInfo() const { return m_info; }
    int64_t GetTimeout() const { return m_timeout; }
    int64_t GetMinimumLapTime() const { return m_minimumLapTime; }
    int64_t GetBestLap() const { return m_bestLap; }
    int64_t GetPreviousBestLap() const { return m_previousBestLap; }
    int64_t GetLastLap() const { return m_lastLap; }
    int64_t GetSecondLastLap() const { return m_secondLastLap; }
    int64_t GetThirdLastLap() const { return m_thirdLastLap; }
    int64_t GetLastPassingTime() const { return m_lastPassingTime; }
    uint32_t GetLaps() const { return m_laps; }
    int64_t GetTotalTime() const { return m_totalTime; }

private:
    uint32_t m_transponder;
    CPracticeTransponderInfo* m_info;  // not owned
    int64_t m_timeout;
    int64_t m_bestLap = kNoTime;
    int64_t m_previousBestLap = kNoTime;
    int64_t m_lastLap = kNoTime;
    int64_t m_secondLastLap = kNoTime;
    int64_t m_thirdLastLap = kNoTime;
    int64_t m_minimumLapTime;
    int64_t m_lastPassingTime = kNoTime;
    uint32_t m_laps = 0;
    int64_t m_totalTime = 0;
};
