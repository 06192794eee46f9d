#pragma once

#include "server/views/BaseResultViewRow.h"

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
    CDebugLapViewRow(uint32_t rowId, CDebugLapView& view, const CLapRow& lap);
    ~CDebugLapViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, const CLapRow& lap);

    // Fill with the run's track and the competitor's best lap.
    void FillCells(CBaseDataCommInterface* data) override;
    // Every cell: the lap time carries 3 when it is the competitor's best lap time.
    void Fill(CBaseTrack& track, int64_t bestLapTime);

private:
    const CLapRow* m_lap;
};
