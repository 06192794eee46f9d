/*
 * Fills a driver's row by dropping the old cells and letting the base class put the driver's
 * cells.
 */
#include "server/views/DriverViewRow.h"

CDriverViewRow::CDriverViewRow(uint32_t rowId, int orderKind, CDriverResult& driver)
    : CBaseDriverViewRow(rowId, orderKind, driver) {}

CDriverViewRow::~CDriverViewRow() = default;

void CDriverViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    PutDriverCells(data);
}
