/*
 * Leaves FillCells empty, so a call keeps the cells the view wrote.
 */
#include "server/views/PrintHeaderViewRow.h"

CPrintHeaderViewRow::CPrintHeaderViewRow(uint32_t rowId) : CBaseViewRow(rowId) {}

CPrintHeaderViewRow::~CPrintHeaderViewRow() = default;

void CPrintHeaderViewRow::FillCells(CBaseDataCommInterface* /*data*/) {}
