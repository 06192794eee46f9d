/*
 * Writes a driver result into cells, in the order in which CBaseDriverView::AddDriverCellColumns
 * lays out the columns. The row keeps a reference, so the driver result must outlive it.
 */
#include "server/views/BaseDriverViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/DriverResult.h"

CBaseDriverViewRow::CBaseDriverViewRow(uint32_t rowId, int orderKind, CDriverResult& driver)
    : CBaseViewRow(rowId), m_orderKind(orderKind), m_driver(driver) {}

CBaseDriverViewRow::~CBaseDriverViewRow() = default;

// These seven cells pair by position with the columns of CBaseResultView::AddLaptimeColumns; a
// change to one needs the same change in the other.
void CBaseDriverViewRow::PutDriverLaptimeCells() {
    PutTimeCell(m_driver.GetBestLapTime());
    PutDoubleCell(m_driver.GetBestSpeed());
    PutIntegerCell(static_cast<int32_t>(m_driver.GetBestLapNumber()));
    PutTimeCell(m_driver.GetBestLapTimeOfDay());
    PutTimeCell(m_driver.GetSecondBestLapTime());
    PutDoubleCell(m_driver.GetSecondBestSpeed());
    PutIntegerCell(static_cast<int32_t>(m_driver.GetSecondBestLapNumber()));
}

void CBaseDriverViewRow::PutDriverCells(CBaseDataCommInterface* data) {
    if (const CBaseCompetitor* competitor = m_driver.GetCompetitor()) {
        PutCompetitorCells(data, *competitor, true, m_driver.GetDriver(), 0, false);
    }
    PutDriverLaptimeCells();
    PutIntegerCell(static_cast<int32_t>(m_driver.GetLaps()));
    PutTimeCell(m_driver.GetTotalTime());
}
