#pragma once

#include "server/views/BaseResultViewRow.h"

#include <cstdint>

class CLapRow;
class CLaptimesView;

// One lap of a competitor in the lap-time table. The lap, and the lap listed before it for the
// same competitor (none for the first), are the result row's; neither is owned.
//
// Used on the result manager's thread.
class CLaptimesViewRow : public CBaseResultViewRow {
public:
    // The lap is one of the result row's.
    CLaptimesViewRow(uint32_t rowId, CLaptimesView& view, CResultRow* resultRow, const CLapRow& lap,
                     const CLapRow* previous);
    ~CLaptimesViewRow() override;

    // The row kept for another lap (AddReusedRow).
    void Reset(uint32_t rowId, CResultRow* resultRow, const CLapRow& lap, const CLapRow* previous);

    void FillCells(CBaseDataCommInterface* data) override;
    // FillCells, unless `keep` (the view found the competitor's laps as they were when this row
    // was last filled) and the row's cells were written from its held values alone.
    void KeepOrFill(CBaseDataCommInterface* data, bool keep) {
        if (!keep || !m_valuesHeld) {
            FillCells(data);
        }
    }

    const CLapRow& GetLap() const { return *m_lap; }

private:
    // Everything the lap's cells (all but the competitor's and the sections') are written from.
    struct Values {
        int64_t passingTime = 0;
        int64_t photocellTime = 0;
        int64_t lapTime = 0;
        int64_t gap = 0;
        int64_t diff = 0;
        uint64_t speedBits = 0;
        uint32_t competitorId = 0;
        uint32_t leaderLaps = 0;
        uint32_t lapNumber = 0;
        uint32_t flags = 0;
        uint16_t hits = 0;
        uint16_t strength = 0;
        uint8_t noise = 0;
        uint8_t lapTimeAttribute = 0;
        int32_t timeDecimals = 0;
        bool operator==(const Values&) const = default;
    };
    Values MakeValues() const;
    void PutCells(const Values& values);

    CLaptimesView& m_laptimesView;
    const CLapRow* m_lap;
    const CLapRow* m_previous;
    // The values of the last fill, while its cells are still those of the values alone.
    bool m_valuesHeld = false;
    Values m_values;
    LapSectionValues m_sections;
};
