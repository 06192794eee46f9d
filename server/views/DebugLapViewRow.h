#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <cstdint>

class CBaseTrack;
class CDebugLapView;
class CLapRow;

// One lap row of a competitor as the result engine holds it. The lap row is the result row's;
// it is not owned.
//
// Used on the result manager's thread.
class CDebugLapViewRow : public CBaseResultViewRow {
public:
    // The lap is one of the result row's.
    CDebugLapViewRow(uint32_t rowId, CDebugLapView& view, CResultRow* resultRow,
                     const CLapRow& lap);
    ~CDebugLapViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap);

    // Fill with the run's track and the competitor's best lap.
    void FillCells(CBaseDataCommInterface* data) override;
    // Every cell: the lap time carries 3 when it is the competitor's best lap time.
    void Fill(CBaseTrack& track, int64_t bestLapTime);
    // Fill, unless `keep` (the view found the competitor's laps as they were when this row was
    // last filled) and the row holds its values and the competitor's number is the one held.
    void KeepOrFill(CBaseTrack& track, int64_t bestLapTime, bool keep);

private:
    // Everything the cells are written from.
    struct Values {
        int64_t passingTime = 0;
        int64_t elapsedTime = 0;
        int64_t photocellTime = 0;
        int64_t lapTime = 0;
        int32_t passingId = 0;
        int32_t competitorId = 0;
        uint32_t lapNumber = 0;
        uint32_t leaderLaps = 0;
        int32_t timeDecimals = 0;
        bool bestLap = false;
        bool operator==(const Values&) const = default;
    };
    // The time at each timeline of the track, then the time and the speed's bits of each
    // section of the lap.
    struct Times {
        std::vector<int64_t> timelines;
        std::vector<std::pair<int64_t, uint64_t>> sections;
    };
    Values MakeValues(int64_t bestLapTime) const;
    // Whether `held` has the lap's times; with `take` they are put there.
    bool HasTimes(CBaseTrack& track, Times& held, bool take) const;
    void PutCells(const Values& values, const std::string& number);

    const CLapRow* m_lap;
    // The values of the last fill.
    bool m_valuesHeld = false;
    Values m_values;
    std::string m_number;
    Times m_times;
};
