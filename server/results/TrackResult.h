#pragma once

#include "server/results/ResultTimes.h"

#include <cstdint>
#include <memory>

class CBasePassing;
class CLapRow;
class CResultRow;
class CResultTableInterface;

// One stint of a competitor: the time on the track from leaving the pit lane until entering it
// again or finishing. The competitor's result row owns it and opens and closes it; the passings
// and lap rows are borrowed.
//
// Used on the result manager's thread.
class CTrackResult {
public:
    static constexpr int64_t kNoTime = ResultTimes::kNoTime;
    // The lap of a start or end that has none.
    static constexpr uint32_t kNoLap = 0xFFFF;

    // The table tells whether the run counts the first passing as a lap; none counts as not.
    CTrackResult(CResultRow* row, const CResultTableInterface* table);
    virtual ~CTrackResult();
    // A recalculation that resumes from a saved point of the run keeps a copy of what the
    // passings after that point may still change, and puts it back.
    std::unique_ptr<CTrackResult> SaveState() const { return std::unique_ptr<CTrackResult>(new CTrackResult(*this)); }
    void RestoreState(const CTrackResult& saved) { *this = saved; }

    // `lap` is the competitor's lap under way, `passing` the passing where the stint starts or
    // ends. End works out the stint time.
    void Start(const CLapRow* lap, const CBasePassing* passing);
    void End(const CLapRow* lap, const CBasePassing* passing);

    uint32_t GetStartLap() const;
    uint32_t GetEndLap() const;
    // A stint that starts on the race's first lap started with the race: the start is the race
    // start, worked out from the lap's race time. Otherwise the start passing's time; kNoTime
    // before the start.
    int64_t GetStartTime() const;
    // kNoTime while the stint is open.
    int64_t GetEndTime() const;
    // The driver of the start lap; 255 without one.
    uint8_t GetStartDriver() const;
    // kNoTime until the stint has ended.
    int64_t GetStintTime() const { return m_stintTime; }
    bool IsOpen() const { return m_endPassing == nullptr; }

    CResultRow* GetResultRow() const { return m_row; }
    const CLapRow* GetStartLapRow() const { return m_startLap; }
    const CLapRow* GetEndLapRow() const { return m_endLap; }
    const CBasePassing* GetStartPassing() const { return m_startPassing; }
    const CBasePassing* GetEndPassing() const { return m_endPassing; }

private:
    // Copies only for the saved state of a recalculation.
    CTrackResult(const CTrackResult&) = default;
    CTrackResult& operator=(const CTrackResult&) = default;

    bool StartsWithTheRace() const;

    CResultRow* m_row;
    const CResultTableInterface* m_table;
    const CBasePassing* m_startPassing = nullptr;
    const CBasePassing* m_endPassing = nullptr;
    const CLapRow* m_startLap = nullptr;
    const CLapRow* m_endLap = nullptr;
    int64_t m_stintTime = kNoTime;
};
