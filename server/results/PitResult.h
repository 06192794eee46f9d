#pragma once

#include "server/results/ResultTimes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CLapRow;
class CResultTableInterface;
class CSectionResult;

// One pit stop of a competitor, registered at a pit-stop timeline: the lap it was made on, the
// results of the pit sections the competitor completed during it, and among them the result of
// the section that times the stop. The competitor's result row owns it; the lap row and the
// section results are borrowed.
//
// Used on the result manager's thread.
class CPitResult {
public:
    static constexpr int64_t kNoTime = ResultTimes::kNoTime;

    // `lap` is the competitor's lap under way when the stop was registered; one slot for every
    // pit section of the run's track (none without a table).
    CPitResult(const CLapRow* lap, const CResultTableInterface* table);
    virtual ~CPitResult();
    // A recalculation that resumes from a saved point of the run keeps a copy of what the
    // passings after that point may still change, and puts it back.
    std::unique_ptr<CPitResult> SaveState() const { return std::unique_ptr<CPitResult>(new CPitResult(*this)); }
    void RestoreState(const CPitResult& saved) { *this = saved; }

    // 0 without a lap.
    uint32_t GetLapNumber() const;
    // The time of the section that times pit stops; kNoTime until the competitor completed it.
    int64_t GetPitTime() const;
    // Null when the index is out of range or nothing is stored there.
    CSectionResult* GetSection(size_t index) const;
    // A result of the section that times pit stops becomes the stop's time whatever its index;
    // it is kept at the index when the index is in range.
    void SetSection(size_t index, CSectionResult* result);
    size_t GetSectionCount() const { return m_pitSections.size(); }
    const CLapRow* GetLap() const { return m_lap; }
    const CSectionResult* GetPitTimeResult() const { return m_pitTimeResult; }

private:
    // Copies only for the saved state of a recalculation.
    CPitResult(const CPitResult&) = default;
    CPitResult& operator=(const CPitResult&) = default;

    const CLapRow* m_lap;
    CSectionResult* m_pitTimeResult = nullptr;
    // By the pit-section index of the track; null until completed.
    std::vector<CSectionResult*> m_pitSections;
};
