#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseEvent;
class CResultRow;
class CResultTable;

// The row of the run information view (id 0): its cells, in the view's column order, from the
// run's result table, track and events.
class CRunInfoViewRow : public CBaseViewRow {
public:
    CRunInfoViewRow(const CParameters& parameters, CResultTable* table, int32_t sectionPairCount,
                    std::string classFilter);
    ~CRunInfoViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

    // The letter of a run type 0-3; empty for any other type.
    static const char* RunTypeLetter(uint8_t type);

private:
    using RowList = std::vector<CResultRow*>;

    // Cells 1-13: track, events, run, the clock; the elapsed time and its reference come back.
    void PutIdentityCells(CBaseDataCommInterface* data, int64_t& elapsed, int64_t& reference);
    // Cells 14-23, from the leader of the race order.
    void PutLeaderCells(const RowList* raceOrder);
    // Cells 24-30: laps and time to go, the best lap.
    void PutRaceCells(const RowList* bestLapOrder, int64_t elapsed, int64_t reference);
    // Cells 31-42.
    void PutFlagCells();
    // Cells 43-49.
    void PutCompetitorCountCells();
    // The best section pairs and the best possible lap.
    void PutSectionCells();
    // The list of the order kind (0 race, 1 best lap), of the class filter's class when one is
    // set; null when there is none.
    const RowList* ChosenRows(int kind) const;

    CResultTable* m_table;  // not owned
    int32_t m_sectionPairCount;
    std::string m_classFilter;
};
