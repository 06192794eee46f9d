#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>
#include <string>

class CLapRow;
class CResultRow;

// One lap of a competitor as texts, under the competitor's heading. The lap and the lap listed
// before it (none for the first) are the result row's; neither is owned. The texts are shared
// with the driver blocks of the extended view.
//
// Used on the result manager's thread.
class CLapsOfCompetitorViewRow : public CBaseResultViewRow {
public:
    CLapsOfCompetitorViewRow(uint32_t rowId, CBaseResultView& view, const CLapRow& lap,
                             const CLapRow* previous, uint32_t groupKey);
    ~CLapsOfCompetitorViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, const CLapRow& lap, const CLapRow* previous, uint32_t groupKey);

    void FillCells(CBaseDataCommInterface* data) override;

    // "7", or "p7" for a lap through the pit lane.
    static std::string LapText(const CLapRow& lap);
    // A time in the short form with the server's default decimals.
    static std::string TimeText(int64_t time);
    // The difference to the competitor's best lap, with a sign; empty without a lap time or a
    // best lap, and for the best lap itself.
    static std::string DiffText(const CLapRow& lap, const CResultRow& row);
    // The difference to the lap listed before, with a sign; empty for the first lap listed and
    // when either has no lap time.
    static std::string GapText(const CLapRow& lap, const CLapRow* previous);
    // 3 on the competitor's best lap, else 0.
    static uint8_t LapTimeAttribute(const CLapRow& lap, const CResultRow& row);

private:
    const CLapRow* m_lap;
    const CLapRow* m_previous;
};
