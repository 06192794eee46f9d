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
    // The lap is one of the result row's.
    CLapsOfCompetitorViewRow(uint32_t rowId, CBaseResultView& view, CResultRow* resultRow,
                             const CLapRow& lap, const CLapRow* previous, uint32_t groupKey);
    ~CLapsOfCompetitorViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap, const CLapRow* previous,
               uint32_t groupKey);

    void FillCells(CBaseDataCommInterface* data) override;
    // FillCells, unless `keep` (the view found the competitor's laps as they were when this row
    // was last filled) and the row's cells were written from its held values alone.
    void KeepOrFill(CBaseDataCommInterface* data, bool keep) {
        if (!keep || !m_valuesHeld) {
            FillCells(data);
        }
    }

    // A time in the short form with the server's default decimals.
    static std::string TimeText(int64_t time);
    // 3 on the competitor's best lap, else 0.
    static uint8_t LapTimeAttribute(const CLapRow& lap, const CResultRow& row);

    // Everything the texts of a lap are made from, the lap's sections aside.
    struct LapValues {
        int64_t lapTime = 0;
        int64_t passingTime = 0;
        // To the best lap and to the lap before; valid only where the flag says so.
        int64_t diff = 0;
        int64_t gap = 0;
        uint32_t lapNumber = 0;
        int32_t timeDecimals = 0;
        bool pit = false;
        bool hasDiff = false;
        bool hasGap = false;
        uint8_t lapTimeAttribute = 0;
        bool operator==(const LapValues&) const = default;
    };
    // The lap's values; without a result row no difference to the best lap and attribute 0.
    static LapValues MakeLapValues(const CLapRow& lap, const CLapRow* previous,
                                   const CResultRow* row);
    // The texts from the values. The lap: "7", or "p7" for a lap through the pit lane.
    static std::string LapText(const LapValues& values);
    // A time in the short form with the decimals.
    static std::string TimeText(int64_t time, int decimals);
    // The difference to the competitor's best lap, with a sign; empty without a lap time or a
    // best lap.
    static std::string DiffText(const LapValues& values);
    // The difference to the lap listed before, with a sign; empty for the first lap listed and
    // when either has no lap time.
    static std::string GapText(const LapValues& values);

private:
    const CLapRow* m_lap;
    const CLapRow* m_previous;
    // The values of the last fill.
    bool m_valuesHeld = false;
    LapValues m_values;
    LapSectionValues m_sections;
};
