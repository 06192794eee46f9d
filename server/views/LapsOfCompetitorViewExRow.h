#pragma once

#include "server/views/BaseResultViewRow.h"
#include "server/views/LapsOfCompetitorViewRow.h"

#include <cstdint>
#include <string>

#include <cstdint>

class CLapRow;

// A row of the laps of competitors by driver: a driver's heading, a lap, the fastest lap of a
// driver's block, or a blank row. The laps are the result row's; none is owned.
//
// Used on the result manager's thread.
class CLapsOfCompetitorViewExRow : public CBaseResultViewRow {
public:
    enum class Kind { kDriverHeader, kLap, kBestLap, kBlank };

    // `lap` is the lap of a lap row and the fastest lap of a best-lap row (none when the block
    // has no lap); `previous` the lap listed before a lap row; `driver` the driver of a heading.
    CLapsOfCompetitorViewExRow(uint32_t rowId, CBaseResultView& view, CResultRow* resultRow,
                               Kind kind, uint32_t groupKey, const CLapRow* lap = nullptr,
                               const CLapRow* previous = nullptr, uint8_t driver = 255);
    ~CLapsOfCompetitorViewExRow() override;

    // The row kept for another row of the view (AddReusedRow).
    void Reset(uint32_t rowId, CResultRow* resultRow, Kind kind, uint32_t groupKey,
               const CLapRow* lap, const CLapRow* previous, uint8_t driver);

    void FillCells(CBaseDataCommInterface* data) override;
    // FillCells, unless `keep` (the view found the competitor's laps as they were when this row
    // was last filled) and the row's cells were written from its held values alone (a
    // lap row; the heading, best-lap and blank rows are always written).
    void KeepOrFill(CBaseDataCommInterface* data, bool keep) {
        if (!keep || !m_valuesHeld) {
            FillCells(data);
        }
    }

    Kind GetKind() const { return m_kind; }

private:
    // What a lap row's cells are written from.
    struct Values {
        CLapsOfCompetitorViewRow::LapValues lap;
        uint64_t speedBits = 0;
        std::string flagText;
        bool operator==(const Values&) const = default;
    };
    // A lap row from the values; false for any other row.
    bool FillLap();
    // The values of the lap's result of every result section, whether `held` has them, and
    // one text per section column from them.
    void GetSectionValues(const CLapRow* lap, LapSectionValues& values) const;
    bool HasSectionValues(const CLapRow* lap, const LapSectionValues& held) const;
    SectionValues MakeSectionValues(size_t index, const CLapRow* lap) const;
    void PutSectionTexts(const LapSectionValues& values);

    Kind m_kind;
    const CLapRow* m_lap;
    const CLapRow* m_previous;
    uint8_t m_driver;
    // The values of the last fill, while it was a lap row.
    bool m_valuesHeld = false;
    Values m_values;
    LapSectionValues m_sections;
};
