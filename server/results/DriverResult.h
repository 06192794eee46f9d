#pragma once

#include "server/results/ResultTimes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBaseCompetitor;
class CLapRow;
class CResultRow;

// What one driver of a competitor has done: the driver's laps, best and second best lap, the
// time driven and the laps counted. The competitor's result row owns it and hands it every lap
// of the driver; the lap rows are borrowed from the row.
//
// Used on the result manager's thread.
class CDriverResult {
public:
    static constexpr int64_t kNoTime = ResultTimes::kNoTime;

    // `driver` is the index in the competitor's driver names; `countFirstLap` whether the run
    // counts the first passing as a lap.
    CDriverResult(CResultRow* row, uint8_t driver, bool countFirstLap);
    virtual ~CDriverResult();
    // A recalculation that resumes from a saved point of the run keeps a copy of what the
    // passings after that point may still change, and puts it back.
    std::unique_ptr<CDriverResult> SaveState() const { return std::unique_ptr<CDriverResult>(new CDriverResult(*this)); }
    void RestoreState(const CDriverResult& saved) { *this = saved; }

    // Takes a lap of the driver; `first` tells that it is the row's first lap since its reset.
    // Returns whether the lap is a pit passing.
    bool AddLap(const CLapRow* lap, bool first);

    // 0, kNoTime, 0.0 or kNoTime when there is no such lap.
    uint32_t GetBestLapNumber() const;
    int64_t GetBestLapTime() const;
    double GetBestSpeed() const;
    int64_t GetBestLapTimeOfDay() const;
    uint32_t GetSecondBestLapNumber() const;
    int64_t GetSecondBestLapTime() const;
    double GetSecondBestSpeed() const;
    int64_t GetSecondBestLapTimeOfDay() const;
    // kNoTime while the driver has driven no time.
    int64_t GetTotalTime() const;
    uint32_t GetLaps() const { return m_laps; }

    CResultRow* GetResultRow() const { return m_row; }
    // The competitor of the row; null without a row.
    const CBaseCompetitor* GetCompetitor() const;
    uint8_t GetDriver() const { return m_driver; }
    const CLapRow* GetBestLap() const { return m_bestLap; }
    const CLapRow* GetSecondBestLap() const { return m_secondBestLap; }
    const std::vector<const CLapRow*>& GetLapList() const { return m_lapList; }

private:
    // Copies only for the saved state of a recalculation.
    CDriverResult(const CDriverResult&) = default;
    CDriverResult& operator=(const CDriverResult&) = default;

    CResultRow* m_row;
    const CLapRow* m_bestLap = nullptr;
    const CLapRow* m_secondBestLap = nullptr;
    int64_t m_totalTime = 0;
    uint32_t m_laps = 0;
    uint8_t m_driver;
    bool m_countFirstLap;
    std::vector<const CLapRow*> m_lapList;
};
