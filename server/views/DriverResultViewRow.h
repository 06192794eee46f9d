#pragma once

#include "server/views/BaseDriverViewRow.h"

#include <cstdint>

// One driver in the ranking of all drivers of a run, with its place.
//
// Used on the result manager's thread.
class CDriverResultViewRow : public CBaseDriverViewRow {
public:
    CDriverResultViewRow(uint32_t rowId, int orderKind, CDriverResult& driver);
    ~CDriverResultViewRow() override;

    // With the place the row was last given.
    void FillCells(CBaseDataCommInterface* data) override;
    // The place, the competitor naming the driver, lap times, laps and total time; classified
    // until the view classifies it.
    void FillCellsAt(CBaseDataCommInterface* data, uint32_t place);

    uint32_t GetPlace() const { return m_place; }

private:
    uint32_t m_place = 0;
};
