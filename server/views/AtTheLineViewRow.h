#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CAtTheLineView;
class CLapRow;

// One crossing at the line: a lap of the run and the gap to the crossing shown before it. The
// row is written once, when it is made, and never changes; it keeps the time of day of its
// crossing, which is all the next row needs of it, and reads its lap only while it is made.
//
// Used on the result manager's thread.
class CAtTheLineViewRow : public CBaseResultViewRow {
public:
    static constexpr uint8_t kNeutral = 16;
    static constexpr uint8_t kGap = 15;
    static constexpr uint8_t kPersonalBest = 3;
    static constexpr uint8_t kRunBest = 4;

    // `previousTimeOfDay` is that of the crossing shown before it, kNoTime for none.
    CAtTheLineViewRow(uint32_t rowId, CAtTheLineView& view, const CLapRow& lap,
                      int64_t previousTimeOfDay);
    ~CAtTheLineViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    int64_t GetTimeOfDay() const { return m_timeOfDay; }

private:
    void PutFlagCells(CBaseDataCommInterface* data);
    void PutPreviousGapCell(const CLapRow& lap);

    CAtTheLineView& m_lineView;
    const CLapRow* m_lap;
    int64_t m_timeOfDay;
    int64_t m_previousTimeOfDay;
};
