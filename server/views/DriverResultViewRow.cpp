/*
 * Writes a driver's place ahead of the shared driver cells, in the order of the view's columns.
 */
#include "server/views/DriverResultViewRow.h"

CDriverResultViewRow::CDriverResultViewRow(uint32_t rowId, int orderKind, CDriverResult& driver)
    : CBaseDriverViewRow(rowId, orderKind, driver) {}

CDriverResultViewRow::~CDriverResultViewRow() = default;

void CDriverResultViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    PutDWordCell(m_place);
    PutDriverCells(data);
}

void CDriverResultViewRow::FillCellsAt(CBaseDataCommInterface* data, uint32_t place) {
    // FillCells writes m_place, so it is stored first.
    m_place = place;
    SetCaptionKey(1);
    FillCells(data);
}
