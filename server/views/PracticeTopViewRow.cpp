/*
 * Fills a slot's cells from the practice row it shows at the moment, passing null for an empty
 * slot.
 */
#include "server/views/PracticeTopViewRow.h"

#include "server/views/PracticeColumns.h"

CPracticeTopViewRow::CPracticeTopViewRow(uint32_t slot) : CBaseViewRow(slot) {}

CPracticeTopViewRow::~CPracticeTopViewRow() = default;

void CPracticeTopViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PracticeColumns::PutCells(*this, m_practice, PracticeColumns::Of::kTop);
}
