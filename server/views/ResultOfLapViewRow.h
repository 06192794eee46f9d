#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CLapRow;
class CResultOfLapView;

// One competitor in the standings at a leader lap: the lap it was on (the result row's; not
// owned) and its differences, worked out by the view.
//
// Used on the result manager's thread.
class CResultOfLapViewRow : public CBaseResultViewRow {
public:
    CResultOfLapViewRow(uint32_t rowId, CResultOfLapView& view, CResultRow* resultRow,
                        const CLapRow* lap);
    ~CResultOfLapViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    // The lap shown; null only when the competitor has no lap row at all.
    const CLapRow* GetLap() const { return m_lap; }
    uint32_t GetLapNumber() const;
    // The lap's race time; no time without a lap.
    int64_t GetTotalTime() const;
    int64_t GetDifference() const { return m_difference; }
    void SetDifference(int64_t difference) { m_difference = difference; }
    int64_t GetGap() const { return m_gap; }
    void SetGap(int64_t gap) { m_gap = gap; }

private:
    const CLapRow* m_lap;
    int64_t m_difference = 0;
    int64_t m_gap = 0;
};
