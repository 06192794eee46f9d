/*
 * Shows one practice row under its transponder as row id; it holds a reference, so the table's row
 * must outlive any FillCells call.
 */
#include "server/views/PracticeViewRow.h"

#include "server/results/PracticeRow.h"
#include "server/views/PracticeColumns.h"

CPracticeViewRow::CPracticeViewRow(CPracticeRow& practice)
    : CBaseViewRow(practice.GetTransponder()), m_practice(practice) {}

CPracticeViewRow::~CPracticeViewRow() = default;

void CPracticeViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PracticeColumns::PutCells(*this, &m_practice, PracticeColumns::Of::kPractice);
}
