/*
 * Holds the two counters of a class row and writes its name and shown count as cells; the total is
 * not sent.
 */
#include "server/views/CompetitorClassViewRow.h"

#include <utility>

CCompetitorClassViewRow::CCompetitorClassViewRow(uint32_t rowId, std::string className)
    : CBaseViewRow(rowId), m_className(std::move(className)) {}

CCompetitorClassViewRow::~CCompetitorClassViewRow() = default;

// Changes the counters only; the cells follow at the next FillCells.
void CCompetitorClassViewRow::Count(bool shown) {
    ++m_totalCount;
    if (shown) {
        ++m_shownCount;
    }
}

void CCompetitorClassViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PutStringCell(m_className);
    PutIntegerCell(m_shownCount);
}
